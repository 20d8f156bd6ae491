// The TCI client's WebSocket waits: a server that is not there is told apart from one that took
// the connection and never upgraded it, and a stop ends a pending upgrade or receive at once,
// without waiting for the deadline; and a connection closed while frames pour in, its receive
// still pending, leaves nothing behind that WinHTTP could still write into.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "sources/rig/tci/tci_websocket_win.h"
#include "tests/win/loopback_peers.h"
#include "tests/win/websocket_flood.h"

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

// A server sends a frame every millisecond while the client closes its connection 200 times in a
// row, each time with a receive pending (WinHTTP may complete it after WinHttpCloseHandle has
// returned, and the frames make that likely). Each connection's state, which holds the receive
// buffer, must outlive every handle and then end with the guard bytes around that buffer whole;
// a write into the buffer after the close, counted, is what once hit a worker's stack that had
// moved on.
TEST(TciWebSocket, ConnectionsClosedWhileFramesPourInLeaveNoBufferBehind) {
    Winsock winsock;
    WebSocketFlood flood;
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TciCallTally& tally = tciCallTally();
    const long madeBefore = tally.made.load();
    const long brokenBefore = tally.guardsBroken.load();
    const long writtenBefore = tally.writtenAfterClose.load();
    const long endedLateBefore = tally.receivesEndedAfterClose.load();
    constexpr int kConnections = 200;
    for (int i = 0; i < kConnections; ++i) {
        TciWebSocket socket;
        bool reached = false;
        std::string why;
        const TciWait opened = openTciWebSocket(socket, stop, L"127.0.0.1",
                                                ntohs(flood.address.sin_port),
                                                GetTickCount64() + 10000, reached, why);
        ASSERT_EQ(opened, TciWait::kDone) << i << ": " << why;
        ASSERT_TRUE(startTciReceive(socket, why)) << why;
        // The first frame, taken; then a receive left pending for the close, after a pause that
        // differs from one connection to the next so that the close meets WinHTTP at every step.
        ASSERT_EQ(awaitTciWebSocket(socket, GetTickCount64() + 10000, why), TciEvent::kReceived);
        TciPiece piece;
        ASSERT_EQ(takeTciReceive(socket, piece, why), TciWait::kDone) << why;
        EXPECT_EQ(piece.text, kFloodFrameText);
        ASSERT_TRUE(startTciReceive(socket, why)) << why;
        if (i % 4 != 0) Sleep(static_cast<DWORD>(i % 4 - 1));
        closeTciWebSocket(socket);
    }
    // Every handle's closing has come once every state made has ended: bounded, since WinHTTP
    // says each handle's closing once its operations have ended.
    EXPECT_EQ(tally.made.load() - madeBefore, kConnections);
    const ULONGLONG until = GetTickCount64() + 30000;
    while (tally.ended.load() < tally.made.load() && GetTickCount64() < until) Sleep(10);
    EXPECT_TRUE(flood.finish());
    EXPECT_EQ(tally.ended.load(), tally.made.load());
    EXPECT_EQ(tally.guardsBroken.load() - brokenBefore, 0);
    EXPECT_GT(flood.frames.load(), kConnections);
    // Rare under Wine, whose close cancels the pending read before it returns (a read already
    // under way still lands, a few in 200 on a busy machine); Windows completes a cancelled
    // receive whenever it does, as its documentation says.
    std::printf("receive buffers written after their connection was closed: %ld\n",
                tally.writtenAfterClose.load() - writtenBefore);
    std::printf("receives ended after their connection was closed: %ld\n",
                tally.receivesEndedAfterClose.load() - endedLateBefore);
    CloseHandle(stop);
}

}  // namespace
