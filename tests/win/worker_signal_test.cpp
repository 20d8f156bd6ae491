// A worker's one way to wait: for its stop signal alone, or for the stop together with its
// socket. Every wait that must end does so on the event named; the limits are generous
// time-outs that only a wait which never ends would reach.
#include "base/worker_signal_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/win/winsock_session.h"

namespace {

constexpr DWORD kGenerousMilliseconds = 30000;

// A UDP socket bound to a free loopback port, its arrivals setting wake's event.
struct WatchedSocket {
    Winsock winsock;
    SocketWake wake;
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = {};

    WatchedSocket() {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback socket: " << WSAGetLastError();
        }
        int error = 0;
        EXPECT_TRUE(watchSocket(wake, sock, FD_READ, error)) << error;
    }
    ~WatchedSocket() { closesocket(sock); }

    void sendOne() const {
        SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        const char text[] = "<RadioInfo/>";
        sendto(sender, text, sizeof text - 1, 0, reinterpret_cast<const sockaddr*>(&address),
               sizeof address);
        closesocket(sender);
    }
};

TEST(WorkerSignal, WaitForReturnsAtOnceWhenAlreadyStopped) {
    WorkerSignal signal;
    ASSERT_NE(signal.stopEvent, nullptr);
    // Never started: the flag is clear.
    EXPECT_TRUE(waitFor(signal, std::chrono::milliseconds(kGenerousMilliseconds)));
    beginWorkerRun(signal);
    EXPECT_TRUE(requestWorkerStop(signal));
    EXPECT_TRUE(waitFor(signal, std::chrono::milliseconds(kGenerousMilliseconds)));
    EXPECT_FALSE(requestWorkerStop(signal));
}

TEST(WorkerSignal, WaitForTimesOutWhenNoStopComes) {
    WorkerSignal signal;
    beginWorkerRun(signal);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitFor(signal, std::chrono::milliseconds(200)));
    // Windows may end a wait up to a clock tick early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_FALSE(waitFor(signal, std::chrono::milliseconds(0)));
    EXPECT_TRUE(signal.running.load());
}

TEST(WorkerSignal, StopEndsAWaitForAtOnce) {
    WorkerSignal signal;
    beginWorkerRun(signal);
    std::atomic<int> woke{-1};
    std::thread worker([&] { woke = waitFor(signal, std::chrono::hours(1)) ? 1 : 0; });
    // The worker is (very likely) inside its wait by now; a stop before it would end it too.
    Sleep(100);
    requestWorkerStop(signal);
    worker.join();
    EXPECT_EQ(woke.load(), 1);
}

TEST(WorkerSignal, EachStartAndStopIsANewRun) {
    WorkerSignal signal;
    const uint32_t first = signal.run.load();
    beginWorkerRun(signal);
    const uint32_t running = signal.run.load();
    EXPECT_NE(running, first);
    requestWorkerStop(signal);
    EXPECT_NE(signal.run.load(), running);
    // The next start clears the stop: a wait times out again.
    beginWorkerRun(signal);
    EXPECT_FALSE(waitFor(signal, std::chrono::milliseconds(1)));
}

TEST(WorkerSignal, SocketWaitWakesOnADatagram) {
    WorkerSignal signal;
    beginWorkerRun(signal);
    WatchedSocket watched;
    std::atomic<int> woke{-1};
    std::thread worker([&] {
        woke = static_cast<int>(waitForStopOr(signal, watched.wake.event, kGenerousMilliseconds));
    });
    Sleep(100);
    watched.sendOne();
    worker.join();
    EXPECT_EQ(woke.load(), static_cast<int>(WorkerWake::kEvent));
    char buffer[64];
    EXPECT_GT(recv(watched.sock, buffer, sizeof buffer, 0), 0);
    // Taken, and nothing more: the next wait times out.
    EXPECT_EQ(waitForStopOr(signal, watched.wake.event, 50), WorkerWake::kTimedOut);
}

TEST(WorkerSignal, SocketWaitWakesOnTheStop) {
    WorkerSignal signal;
    beginWorkerRun(signal);
    WatchedSocket watched;
    std::atomic<int> woke{-1};
    std::thread worker([&] {
        woke = static_cast<int>(waitForStopOr(signal, watched.wake.event, kGenerousMilliseconds));
    });
    Sleep(100);
    requestWorkerStop(signal);
    worker.join();
    EXPECT_EQ(woke.load(), static_cast<int>(WorkerWake::kStop));
}

TEST(WorkerSignal, StopWinsOverAWaitingDatagram) {
    WorkerSignal signal;
    beginWorkerRun(signal);
    WatchedSocket watched;
    watched.sendOne();
    u_long queued = 0;
    for (int i = 0; i < 300 && queued == 0; ++i) {
        ioctlsocket(watched.sock, FIONREAD, &queued);
        if (queued == 0) Sleep(10);
    }
    ASSERT_GT(queued, 0u);
    requestWorkerStop(signal);
    EXPECT_EQ(waitForStopOr(signal.stopEvent, watched.wake.event, kGenerousMilliseconds),
              WorkerWake::kStop);
    // The datagram's wake is still there for whoever waits next.
    EXPECT_EQ(WaitForSingleObject(watched.wake.event, kGenerousMilliseconds), WAIT_OBJECT_0);
}

// A thread that pumps messages while it waits: a message posted to it is handled during the
// wait, which goes on until the stop ends it; a wait without a stop ends when its time passes.
TEST(WorkerSignal, MessagesAreTakenDuringTheWaitAndTheStopEndsIt) {
    WorkerSignal signal;
    beginWorkerRun(signal);
    constexpr UINT kPing = WM_APP + 77;
    std::atomic<DWORD> threadId{0};
    std::atomic<int> handled{0};
    std::atomic<int> lastParam{0};
    std::atomic<int> result{-1};
    std::thread worker([&] {
        MSG msg;
        // The thread's queue exists before anyone posts to it.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        threadId = GetCurrentThreadId();
        const bool stopped = waitForStopOrMessages(
            signal, std::chrono::milliseconds(kGenerousMilliseconds), [&](const MSG& m) {
                if (m.message != kPing) return;
                lastParam = static_cast<int>(m.wParam);
                ++handled;
            });
        result = stopped ? 1 : 0;
    });
    for (int i = 0; i < 3000 && threadId.load() == 0; ++i) Sleep(1);
    ASSERT_NE(threadId.load(), 0u);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(PostThreadMessageW(threadId.load(), kPing, n, 0));
        for (int i = 0; i < 3000 && handled.load() < n; ++i) Sleep(1);
        EXPECT_EQ(handled.load(), n);
        EXPECT_EQ(lastParam.load(), n);
    }
    // Messages do not end the wait; only the stop does.
    EXPECT_EQ(result.load(), -1);
    requestWorkerStop(signal);
    worker.join();
    EXPECT_EQ(result.load(), 1);

    // Stopped already: at once, true.
    EXPECT_TRUE(waitForStopOrMessages(signal, std::chrono::milliseconds(kGenerousMilliseconds)));
    // Running and no stop: the time passes and the result says so.
    beginWorkerRun(signal);
    EXPECT_FALSE(waitForStopOrMessages(signal, std::chrono::milliseconds(50)));
    requestWorkerStop(signal);
}

}  // namespace
