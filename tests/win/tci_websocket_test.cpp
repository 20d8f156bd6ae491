// The TCI client's WebSocket waits: a server that is not there is told apart from one that took
// the connection and never upgraded it, and a stop ends a pending upgrade or receive at once,
// without waiting for the deadline.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "sources/rig/tci/tci_websocket_win.h"
#include "tests/win/loopback_peers.h"

namespace {

TEST(TciWebSocket, ARefusedConnectionIsNotReached) {
    Winsock winsock;
    const sockaddr_in address = refusedAddress();
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TciWebSocket socket;
    bool reached = true;
    std::string why;
    const TciWait opened = openTciWebSocket(socket, stop, L"127.0.0.1", ntohs(address.sin_port),
                                            GetTickCount64() + 10000, reached, why);
    closeTciWebSocket(socket);
    EXPECT_EQ(opened, TciWait::kFailed);
    EXPECT_FALSE(reached);
    EXPECT_NE(why.find("the connection failed"), std::string::npos) << why;
    CloseHandle(stop);
}

// A listener that accepts and never answers the upgrade: the deadline ends the wait, having
// reached the server; a stop ends it sooner.
TEST(TciWebSocket, AnUnansweredUpgradeEndsAtTheDeadlineOrAtOnceOnAStop) {
    Winsock winsock;
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = bindLoopback(listener);
    listen(listener, 4);
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        TciWebSocket socket;
        bool reached = false;
        std::string why;
        const ULONGLONG started = GetTickCount64();
        const TciWait opened = openTciWebSocket(socket, stop, L"127.0.0.1", ntohs(address.sin_port),
                                                started + 1500, reached, why);
        const ULONGLONG took = GetTickCount64() - started;
        closeTciWebSocket(socket);
        EXPECT_EQ(opened, TciWait::kTimedOut) << why;
        EXPECT_TRUE(reached);
        EXPECT_GE(took, 1400u);
        EXPECT_LT(took, 8000u);
    }
    {
        TciWebSocket socket;
        bool reached = false;
        std::string why;
        struct Stopper {
            HANDLE stop;
            static DWORD WINAPI run(void* p) {
                Sleep(1000);
                SetEvent(static_cast<Stopper*>(p)->stop);
                return 0;
            }
        } stopper{stop};
        const HANDLE stopping = CreateThread(nullptr, 0, Stopper::run, &stopper, 0, nullptr);
        const ULONGLONG started = GetTickCount64();
        const TciWait opened = openTciWebSocket(socket, stop, L"127.0.0.1", ntohs(address.sin_port), ULLONG_MAX,
                                  reached, why);
        const ULONGLONG took = GetTickCount64() - started;
        // Closing with the request still pending must not wait for it either.
        closeTciWebSocket(socket);
        const ULONGLONG closed = GetTickCount64() - started;
        WaitForSingleObject(stopping, INFINITE);
        CloseHandle(stopping);
        EXPECT_EQ(opened, TciWait::kStopped);
        EXPECT_LT(took, 8000u);
        EXPECT_LT(closed, 9000u);
    }
    CloseHandle(stop);
    closesocket(listener);
}

}  // namespace
