// Winsock kept started while a Win32 test uses sockets.
#pragma once

#include <winsock2.h>

// Winsock started for as long as it lives; each holder is one more reference, as in the program.
struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
};
