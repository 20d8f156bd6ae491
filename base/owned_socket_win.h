// The owner of one Winsock socket, which closes it however its holder ends. Win32 only.
#pragma once

#include <winsock2.h>

// Closed when the owner goes out of scope, a failure that unwinds it included, so that a port
// is never left bound for the next worker that wants it. Held by the thread that opened the
// socket and by nobody else: a socket closed by another thread could have its handle handed out
// again at once. Not copyable, so it is closed exactly once.
struct OwnedSocket {
    SOCKET sock = INVALID_SOCKET;

    OwnedSocket() = default;
    explicit OwnedSocket(SOCKET s) : sock(s) {}
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    ~OwnedSocket() { close(); }
    void close() {
        if (sock != INVALID_SOCKET) closesocket(sock);
        sock = INVALID_SOCKET;
    }
    bool valid() const { return sock != INVALID_SOCKET; }
    // Hands the socket on, open, to a caller that owns it from then on.
    SOCKET release() {
        const SOCKET handed = sock;
        sock = INVALID_SOCKET;
        return handed;
    }
};
