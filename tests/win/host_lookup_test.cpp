// The rig poller's host lookup: a name found through the system's lookup, and a stop that ends
// the wait before any lookup starts. (Names under "invalid" never reach it; a slow name server
// cannot be had on loopback.)
#include "sources/host_lookup_win.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

TEST(HostLookup, LocalhostIsFoundAsLoopback) {
    Winsock winsock;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    in_addr address = {};
    int error = -1;
    EXPECT_EQ(lookUpIpv4(L"localhost", stop, kHostLookupMilliseconds, address, error),
              HostLookup::kFound);
    EXPECT_EQ(ntohl(address.s_addr), 0x7F000001u);
    CloseHandle(stop);
}

TEST(HostLookup, AStopEndsItBeforeAnyLookup) {
    Winsock winsock;
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    in_addr address = {};
    address.s_addr = htonl(0x0A000001);
    int error = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(lookUpIpv4(L"localhost", stop, 60000, address, error), HostLookup::kStopped);
    EXPECT_LT(GetTickCount64() - start, 30000u);
    // Nothing was written: a stopped lookup has no answer.
    EXPECT_EQ(ntohl(address.s_addr), 0x0A000001u);
    CloseHandle(stop);
}

}  // namespace
