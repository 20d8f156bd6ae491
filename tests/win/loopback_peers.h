// Loopback peers for the Win32 socket tests: a listening port of the system's choosing, a port
// that refuses, a listener that never answers, a peer that trickles its bytes.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "tests/win/winsock_session.h"

// Binds s to a loopback port the system picks and returns that address; the port lets nobody
// else take it while s stays open.
inline sockaddr_in bindLoopback(SOCKET s) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

// A loopback port nothing listens on: a connect is refused.
inline sockaddr_in refusedAddress() {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = bindLoopback(s);
    closesocket(s);
    return address;
}

// A loopback listener whose one-slot backlog is filled at once: a further connect gets no answer.
struct Unanswered {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET fillers[2] = {INVALID_SOCKET, INVALID_SOCKET};
    sockaddr_in address = bindLoopback(listener);

    Unanswered() {
        listen(listener, 0);
        for (SOCKET& filler : fillers) {
            filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            u_long nonBlocking = 1;
            ioctlsocket(filler, FIONBIO, &nonBlocking);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        Sleep(200);
    }
    ~Unanswered() {
        for (SOCKET filler : fillers) closesocket(filler);
        closesocket(listener);
    }
    Unanswered(const Unanswered&) = delete;
    Unanswered& operator=(const Unanswered&) = delete;
};

// The bytes one at a time, gapMs apart, until they are all out, a send fails or end is set;
// sent counts those that went.
inline void trickle(SOCKET peer, const std::string& bytes, DWORD gapMs, HANDLE end,
                    std::atomic<int>& sent) {
    for (const char byte : bytes) {
        if (WaitForSingleObject(end, gapMs) != WAIT_TIMEOUT) return;
        if (send(peer, &byte, 1, 0) != 1) return;
        ++sent;
    }
}
