// The window's one handler of source states: it writes the row's label for a record of the
// row's running start, drops a record of a run stopped since, and shows a failure inside every
// source the same way (the demo source's by clearing test mode). And the fresh start after a
// sleep, which starts again what runs and what ended by itself, and nothing else.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state_win.h"
#include "app/source_table_win.h"
#include "sources/js8call/js8_line.h"
#include "sources/rig/rig_state.h"
#include "sources/wsjtx/wsjtx_line.h"
#include "system/source_state_win.h"
#include "tests/win/loopback_peers.h"
#include "tests/win/message_windows.h"
#include "tests/win/winsock_session.h"
#include "ui/control_ids.h"

namespace {

std::wstring textOf(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    return text;
}

// The state labels and the test-mode box, made in the shared parent and found by their ids as
// in the main window; the process-wide state points at that parent while the test runs.
struct SourceLabels : ::testing::Test {
    HWND parent = messageWindowRoot();
    std::vector<HWND> made;

    HWND make(const wchar_t* cls, const wchar_t* text, int id, DWORD style = 0) {
        HWND control = CreateWindowExW(0, cls, text, WS_CHILD | style, 0, 0, 200, 20, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                       nullptr);
        made.push_back(control);
        return control;
    }
    void SetUp() override {
        ASSERT_NE(parent, nullptr);
        appState.controls.window = parent;
    }
    void TearDown() override {
        for (HWND control : made) DestroyWindow(control);
        appState.controls.window = nullptr;
        for (SourceWorker& source : appState.sources) requestWorkerStop(source.worker);
    }
    // Begins a run of the row without a thread, as a start would; its reports go to the slot.
    SourceReporter running(SourceRow row) {
        SourceWorker& source = appState.sources[row];
        return SourceReporter{&source.state, nullptr, row, beginWorkerRun(source.worker)};
    }
};

TEST_F(SourceLabels, TheRunningStartIsShownAndAStoppedRunIsDropped) {
    HWND label = make(L"STATIC", L"Disabled", kIdWsjtxState);
    const SourceReporter first = running(kSourceWsjtx);
    reportSourceState(first, static_cast<int>(WsjtxState::kListening), L"127.0.0.1:2237");
    showSourceState(kSourceWsjtx);
    EXPECT_EQ(textOf(label), L"Listening on 127.0.0.1:2237");

    // The stop's own label stays: the stopped run's last words do not replace it.
    requestWorkerStop(appState.sources[kSourceWsjtx].worker);
    SetWindowTextW(label, L"Disabled");
    reportSourceState(first, static_cast<int>(WsjtxState::kStopped));
    showSourceState(kSourceWsjtx);
    EXPECT_EQ(textOf(label), L"Disabled");

    // The next start's reports are shown again; a row that does not exist changes nothing.
    const SourceReporter second = running(kSourceWsjtx);
    reportSourceState(second, static_cast<int>(WsjtxState::kHeard), L"WSJT-X 2.7.0");
    showSourceState(kSourceWsjtx);
    EXPECT_EQ(textOf(label), L"Heard WSJT-X 2.7.0");
    showSourceState(kSourceCount);
    EXPECT_EQ(textOf(label), L"Heard WSJT-X 2.7.0");
}

TEST_F(SourceLabels, AFailureInsideIsEachRowsFailedStateOnItsLabel) {
    struct Case {
        SourceRow row;
        int labelId;
    };
    const Case cases[] = {
        {kSourceLogger, kIdLoggerState}, {kSourceWsjtx, kIdWsjtxState}, {kSourceRig, kIdRigState},
        {kSourceJs8call, kIdJs8callState}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        HWND label = make(L"STATIC", L"Listening", c.labelId);
        EXPECT_EQ(kSourceTable[c.row].labelId, c.labelId);
        reportSourceState(running(c.row), kSourceTable[c.row].failedState);
        showSourceState(c.row);
        EXPECT_EQ(textOf(label), kWorkerFailedText);
    }
}

TEST_F(SourceLabels, TheDemoSourceFailingClearsTestModeAndGivesTheLoggerLabelBack) {
    HWND label = make(L"STATIC", L"Test mode ON \u2014 ignoring UDP", kIdLoggerState);
    HWND box = make(L"BUTTON", L"Test mode", kIdDemoSource, BS_AUTOCHECKBOX);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    const SourceReporter demo = running(kSourceDemo);
    // The failure stops the worker before it reports, as the worker start does.
    appState.sources[kSourceDemo].worker.running.store(false);
    reportSourceState(demo, kSourceTable[kSourceDemo].failedState);
    showSourceState(kSourceDemo);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(textOf(label), L"Stopped");
}

// A loopback UDP socket of the test's own on a port the system chose: a listener without
// address sharing cannot bind the port while it is held.
struct HeldUdpPort {
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    int port = ntohs(bindLoopback(sock).sin_port);
    void release() {
        if (sock != INVALID_SOCKET) closesocket(sock);
        sock = INVALID_SOCKET;
    }
    ~HeldUdpPort() { release(); }
};

// The newest state the row reported for its current run, once it is the one wanted.
bool reaches(SourceRow row, int wanted) {
    SourceWorker& source = appState.sources[row];
    for (int tries = 0; tries < 1500; ++tries) {
        const SourceState state = takeSourceState(source.state);
        if (state.run == source.worker.run.load() && state.state == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(SourceLabels, AWakeStartsAfreshWhatRunsAndWhatEndedByItselfAndNothingElse) {
    Winsock winsock;
    HeldUdpPort logger;
    HeldUdpPort js8call;
    logger.release();
    // The JS8Call listener finds its port taken and ends by itself; the logger receiver runs;
    // the WSJT-X listener was never started, as when its box is off.
    startSource(kSourceJs8call, Js8callListenerSettings{L"127.0.0.1", js8call.port, L"", false, {}});
    startSource(kSourceLogger, LoggerReceiverSettings{L"127.0.0.1", logger.port, L"", {}});
    ASSERT_TRUE(reaches(kSourceJs8call, static_cast<int>(Js8State::kError)));
    ASSERT_TRUE(reaches(kSourceLogger, kLoggerListening));
    ASSERT_FALSE(sourceRunning(kSourceJs8call));
    const uint32_t loggerRun = appState.sources[kSourceLogger].worker.run.load();
    const uint32_t js8callRun = appState.sources[kSourceJs8call].worker.run.load();
    const uint32_t wsjtxRun = appState.sources[kSourceWsjtx].worker.run.load();

    js8call.release();
    startSourcesAfresh();

    // Each started again with what it ran with: the JS8Call listener binds its port now.
    EXPECT_TRUE(sourceRunning(kSourceLogger));
    EXPECT_NE(appState.sources[kSourceLogger].worker.run.load(), loggerRun);
    EXPECT_TRUE(reaches(kSourceLogger, kLoggerListening));
    EXPECT_TRUE(sourceRunning(kSourceJs8call));
    EXPECT_NE(appState.sources[kSourceJs8call].worker.run.load(), js8callRun);
    EXPECT_TRUE(reaches(kSourceJs8call, static_cast<int>(Js8State::kListening)));
    // The new runs are no restart's any more; what was off stays off.
    EXPECT_EQ(appState.sources[kSourceLogger].worker.restarting.load(), WorkerRestart::kNone);
    EXPECT_FALSE(sourceRunning(kSourceWsjtx));
    EXPECT_EQ(appState.sources[kSourceWsjtx].worker.run.load(), wsjtxRun);
    EXPECT_FALSE(sourceRunning(kSourceDemo));
    EXPECT_FALSE(sourceRunning(kSourceRig));

    stopAllSources();
    EXPECT_FALSE(workerMeantToRun(appState.sources[kSourceJs8call].worker));
}

}  // namespace
