#include "sources/rig/hrd/hrd_exchange_win.h"

#include <climits>
#include <vector>

#include "base/text_convert.h"
#include "base/trim.h"
#include "sources/dump_file_win.h"
#include "sources/rig/hrd/hrd_frame.h"
#include "sources/rig/hrd/hrd_replies.h"

namespace {

// Exactly count bytes; false as soon as the peer closes (error 0), a receive fails, the time
// runs out or a stop comes. Never takes a byte past them.
bool receiveAll(const RigChannel& channel, char* buffer, int count, ULONGLONG deadline,
                int& error) {
    int received = 0;
    while (received < count) {
        const int n = receiveRigBytes(channel, buffer + received, count - received, deadline, error);
        if (n <= 0) return false;
        received += n;
    }
    return true;
}

bool exchangeWithin(const RigChannel& channel, const std::wstring& command, std::wstring& reply,
                    ULONGLONG deadline, int& error) {
    const std::string frame = buildHrdFrame(command);
    if (!sendRigBytes(channel, frame, deadline, error)) return false;

    char sizeField[4];
    if (!receiveAll(channel, sizeField, sizeof sizeField, deadline, error)) return false;
    const uint32_t size = readHrdFrameSize(sizeField);
    // Checked before anything is allocated, so a hostile size cannot make us reserve more.
    if (!isValidHrdReplySize(size)) return false;

    std::vector<char> rest(size - sizeof sizeField);
    if (!receiveAll(channel, rest.data(), static_cast<int>(rest.size()), deadline, error)) {
        return false;
    }
    reply = decodeHrdReplyBody(rest.data(), rest.size());
    return true;
}

// One exchange; a failed one is described in why, with the socket error when there is one.
bool exchange(const RigChannel& channel, const std::wstring& command, std::wstring& reply,
              std::string& why) {
    if (hrdExchange(channel, command, reply)) return true;
    why = "no valid reply to \"" + wideToUtf8(command) + "\"" + rigSocketErrorText(WSAGetLastError());
    return false;
}

bool setUp(RigLink& link, RigSession& session, RigSetUpEnd& end, std::string& why) {
    std::wstring idReply;
    end = RigSetUpEnd::kNoAnswer;
    why = "\"Get ID\"";
    if (!hrdExchange(link.channel, L"Get ID", idReply)) return false;

    end = RigSetUpEnd::kFailed;
    std::wstring contextReply;
    std::wstring radioReply;
    if (!exchange(link.channel, L"Get Context", contextReply, why)) return false;
    if (!exchange(link.channel, L"Get Radio", radioReply, why)) return false;
    const std::wstring prefix = hrdCommandPrefix(trimSpace(contextReply));
    std::wstring probeReply;
    if (!exchange(link.channel, prefix + L"get mode", probeReply, why)) return false;
    session.radio = hrdReplyText(radioReply);
    session.probe = hrdReplyText(probeReply);
    session.modeCommand = hrdModeCommand(prefix, session.probe);
    session.frequencyCommand = prefix + L"get frequency";
    return true;
}

bool poll(RigLink& link, const RigSession& session, RigReading& reading, std::string& why) {
    std::wstring frequencyReply;
    std::wstring modeReply;
    if (!exchange(link.channel, session.frequencyCommand, frequencyReply, why)) return false;
    if (!exchange(link.channel, session.modeCommand, modeReply, why)) return false;
    reading.hertz = parseHrdFrequency(frequencyReply);
    reading.mode = hrdModeText(modeReply);
    return true;
}

// The commands the set-up chose, beside the settings, for whoever has to find out why a radio
// reads no mode.
void connected(const RigSession& session, const std::wstring& settingsFilePath) {
    writeDumpFile(settingsFilePath, L"vantrel-hrd-controls.txt",
                  wideToUtf8(hrdControlsReport(session.radio, session.probe, session.modeCommand)));
}

}  // namespace

bool hrdExchange(const RigChannel& channel, const std::wstring& command, std::wstring& reply,
                 DWORD replyMs) {
    int error = 0;
    const bool done = exchangeWithin(channel, command, reply, GetTickCount64() + replyMs, error);
    WSASetLastError(done ? 0 : error);
    return done;
}

const RigSteps kHrdSteps = {setUp, poll, connected};
