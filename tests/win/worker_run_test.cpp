// A worker's reports carry the run its start began, even when a stop came before the new
// thread ran at all: the window drops reports whose run is not the current one, and a run read
// by the thread itself would then be the stop's and pass as current.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "base/worker_signal_win.h"
#include "sources/js8call/js8call_listener_win.h"
#include "sources/logger/logger_receiver_win.h"
#include "sources/rig/rig_poller_win.h"
#include "sources/wsjtx/wsjtx_receiver_win.h"
#include "status/station_status.h"
#include "system/source_state_win.h"
#include "system/window_messages_win.h"
#include "tests/win/message_windows.h"
#include "tests/win/winsock_session.h"

namespace {

// A window of this thread's, whose queue the worker posts to.
struct MessageSink {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 0, 0, messageWindowRoot(),
                                  nullptr, nullptr, nullptr);
    ~MessageSink() {
        if (window) DestroyWindow(window);
    }
    // The lParams of every message of this kind in the queue.
    std::vector<uint32_t> runsOf(UINT message) const {
        std::vector<uint32_t> runs;
        MSG msg;
        while (PeekMessageW(&msg, window, message, message, PM_REMOVE)) {
            runs.push_back(static_cast<uint32_t>(msg.lParam));
        }
        return runs;
    }
};

// A loopback port nobody holds: a connection to it is refused at once, a bind to it succeeds.
int unusedPort(int type, int protocol) {
    SOCKET s = socket(AF_INET, type, protocol);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(s);
    return ntohs(address.sin_port);
}

struct Case {
    const char* name;
    // Runs the worker's body on a thread of its own with the context it would be started with.
    std::function<void(WorkerSignal&, uint32_t run, HWND window, StatusStore&)> runWorker;
};

void runRigPoller(WorkerSignal& signal, uint32_t run, HWND window, StatusStore& status) {
    static SourceStateSlot slot;
    RigPollerContext ctx;
    ctx.settings.program = kRigProgramRigctld;
    ctx.settings.host = L"127.0.0.1";
    ctx.settings.port = unusedPort(SOCK_STREAM, IPPROTO_TCP);
    ctx.settings.interval = 1;
    ctx.signal = &signal;
    ctx.status = &status;
    ctx.state = SourceReporter{&slot, window, 2, run};
    rigPollerThread(ctx);
}

void runWsjtxListener(WorkerSignal& signal, uint32_t run, HWND window, StatusStore& status) {
    static SourceStateSlot slot;
    WsjtxReceiverContext ctx;
    ctx.settings.address = L"127.0.0.1";
    ctx.settings.port = unusedPort(SOCK_DGRAM, IPPROTO_UDP);
    ctx.signal = &signal;
    ctx.status = &status;
    ctx.state = SourceReporter{&slot, window, 1, run};
    wsjtxReceiverThread(ctx);
}

void runLoggerReceiver(WorkerSignal& signal, uint32_t run, HWND window, StatusStore& status) {
    static SourceStateSlot slot;
    LoggerReceiverContext ctx;
    ctx.settings.address = L"127.0.0.1";
    ctx.settings.port = unusedPort(SOCK_DGRAM, IPPROTO_UDP);
    ctx.signal = &signal;
    ctx.status = &status;
    ctx.state = SourceReporter{&slot, window, 0, run};
    loggerReceiverThread(ctx);
}

void runJs8callListener(WorkerSignal& signal, uint32_t run, HWND window, StatusStore& status) {
    static SourceStateSlot slot;
    Js8callListenerContext ctx;
    ctx.settings.address = L"127.0.0.1";
    ctx.settings.port = unusedPort(SOCK_DGRAM, IPPROTO_UDP);
    ctx.signal = &signal;
    ctx.status = &status;
    ctx.state = SourceReporter{&slot, window, 3, run};
    js8callListenerThread(ctx);
}

const Case kCases[] = {
    {"rig poller", runRigPoller},
    {"WSJT-X listener", runWsjtxListener},
    {"logger receiver", runLoggerReceiver},
    {"JS8Call listener", runJs8callListener},
};

TEST(WorkerRun, AStopBeforeTheThreadRunsLeavesItsReportsStale) {
    Winsock winsock;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MessageSink sink;
        ASSERT_NE(sink.window, nullptr);
        StatusStore status;
        WorkerSignal signal;
        const uint32_t started = beginWorkerRun(signal);
        EXPECT_EQ(started, signal.run.load());
        // The stop lands before the thread's first instruction.
        requestWorkerStop(signal);
        const uint32_t current = signal.run.load();
        ASSERT_NE(current, started);
        std::thread worker([&] { c.runWorker(signal, started, sink.window, status); });
        worker.join();
        const std::vector<uint32_t> runs = sink.runsOf(WM_SOURCE_STATE);
        ASSERT_FALSE(runs.empty()) << "the worker reported nothing";
        for (uint32_t run : runs) EXPECT_EQ(run, started);
    }
}

TEST(WorkerRun, EachStartHandsOutTheRunItBegan) {
    WorkerSignal signal;
    const uint32_t first = beginWorkerRun(signal);
    EXPECT_EQ(first, signal.run.load());
    requestWorkerStop(signal);
    const uint32_t second = beginWorkerRun(signal);
    EXPECT_EQ(second, signal.run.load());
    EXPECT_NE(second, first);
}

}  // namespace
