// The fastest this system lets any program take datagrams from a socket: the receiver's loop with
// nothing behind it (no parsing, no dump file, no window). scripts/bench_udp_ceiling.py floods it
// beside Vantrel.exe, so a rate that Vantrel misses can be told apart from one no program reaches.
//
// Usage: udp_receive_ceiling PORT SECONDS
// Listens on 127.0.0.1:PORT, prints "ready", receives until SECONDS pass, then prints
// "received N last M", M being the highest flood number seen (-1 for none).
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long floodNumber(const char* data, int size) {
    static const char kMark[] = "<Comment>flood ";
    const char* end = data + size;
    for (const char* p = data; p + sizeof kMark - 1 + 8 <= end; ++p) {
        if (std::memcmp(p, kMark, sizeof kMark - 1) == 0) return std::atol(p + sizeof kMark - 1);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: udp_receive_ceiling PORT SECONDS\n");
        return 1;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const int wanted = 4 << 20;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&wanted), sizeof wanted);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    u_long nonBlocking = 1;
    if (sock == INVALID_SOCKET ||
        bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        ioctlsocket(sock, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        std::fprintf(stderr, "cannot listen: %d\n", WSAGetLastError());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const ULONGLONG end = GetTickCount64() + 1000ULL * static_cast<ULONGLONG>(std::atoi(argv[2]));
    std::vector<char> buffer(65536);
    long received = 0;
    long last = -1;
    while (GetTickCount64() < end) {
        const int size = recv(sock, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (size > 0) {
            ++received;
            const long number = floodNumber(buffer.data(), size);
            if (number > last) last = number;
            continue;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(sock, &readable);
        timeval slice = {0, 100 * 1000};
        select(0, &readable, nullptr, nullptr, &slice);
    }
    std::printf("received %ld last %ld\n", received, last);
    closesocket(sock);
    WSACleanup();
    return 0;
}
