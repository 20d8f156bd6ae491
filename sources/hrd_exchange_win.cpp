#include "sources/hrd_exchange_win.h"

#include <climits>
#include <vector>

#include "sources/hrd_frame.h"

bool recvExact(SOCKET s, char* buffer, int count) {
    int received = 0;
    while (received < count) {
        const int n = recv(s, buffer + received, count - received, 0);
        if (n <= 0) return false;
        received += n;
    }
    return true;
}

bool hrdExchange(SOCKET s, const std::wstring& command, std::wstring& reply) {
    const std::string frame = buildHrdFrame(command);
    if (frame.size() > static_cast<size_t>(INT_MAX)) return false;
    const int frameLength = static_cast<int>(frame.size());
    if (send(s, frame.data(), frameLength, 0) != frameLength) return false;

    char sizeField[4];
    if (!recvExact(s, sizeField, sizeof sizeField)) return false;
    const uint32_t size = readHrdFrameSize(sizeField);
    // Checked before anything is allocated, so a hostile size cannot make us reserve more.
    if (!isValidHrdReplySize(size)) return false;

    std::vector<char> rest(size - sizeof sizeField);
    if (!recvExact(s, rest.data(), static_cast<int>(rest.size()))) return false;
    reply = decodeHrdReplyBody(rest.data(), rest.size());
    return true;
}
