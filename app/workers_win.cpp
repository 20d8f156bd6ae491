#include "app/workers_win.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "app/app_state_win.h"
#include "posting/logged_post_win.h"
#include "posting/post_attempt.h"
#include "posting/poster.h"
#include "settings/dashboards.h"
#include "settings/settings.h"
#include "sources/demo/demo_source.h"
#include "sources/rig/rig_poller_win.h"
#include "sources/logger/logger_receiver_win.h"
#include "sources/wsjtx/wsjtx_receiver_win.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"
#include "system/worker_start_win.h"

namespace {

// A worker that ended by itself (for example a receiver that could not bind) leaves its
// thread joinable; a new start must not replace a joinable thread object.
void joinIfJoinable(WorkerThread& worker) {
    if (worker.thread.joinable()) worker.thread.join();
}

void reportWorkerNotStarted(const wchar_t* worker) {
    const std::wstring text = std::wstring(L"Windows could not start the ") + worker +
                              L" (no new thread). It stays stopped until Vantrel is started "
                              L"again.";
    MessageBoxW(nullptr, text.c_str(), L"Vantrel", MB_OK | MB_ICONERROR);
}

// The name is what the user is told when Windows cannot make the thread. A worker that
// fails inside is stopped like one that ended by itself, and shown lets the window say so.
// Both are handed the run this start begins: a stop may come before the new thread's first
// instruction, and a run read there would be the stop's, which the window takes as current.
void startWorker(WorkerThread& worker, const wchar_t* name, std::function<void(uint32_t)> body,
                 std::function<void(uint32_t)> shown) {
    if (worker.running.load()) return;
    joinIfJoinable(worker);
    const uint32_t run = beginWorkerRun(worker);
    auto failed = [&worker, run, shown = std::move(shown)] {
        worker.running.store(false);
        shown(run);
    };
    if (startWorkerThread(worker.thread, name, [run, body = std::move(body)] { body(run); },
                          failed)) {
        return;
    }
    worker.running.store(false);
    reportWorkerNotStarted(name);
}

// How a stopped worker is shown: the window writes its labels from a posted message.
std::function<void(uint32_t)> postFailure(FailedWorker which) {
    HWND window = appState.mainWindow.load();
    return [window, which](uint32_t) { postToWindow(window, WM_WORKER_FAILED, which, 0); };
}

// The stop event ends at once every wait of a worker (a pause, or a wait on its socket beside
// the event). Each worker closes its own sockets.
void stopWorker(WorkerThread& worker) {
    requestWorkerStop(worker);
    joinIfJoinable(worker);
}

// How long a stop waits for the Poster: the post under way ends by its own deadline, and the
// thread then has this much more to notice the stop and end.
constexpr DWORD kPosterStopLimitMs = static_cast<DWORD>(kPostDeadlineMilliseconds) + 2000;

// Sets the event when the thread's body is left, however it is left.
struct EndedMark {
    HANDLE event;
    ~EndedMark() {
        if (event) SetEvent(event);
    }
};

// The Poster, waiting on its condition, is woken. Exit must not hang on a post that outlives
// its own deadline (a call that WinHTTP does not bound as asked): after the limit the thread
// is left to the end of the process.
void stopPoster() {
    WorkerThread& worker = appState.poster;
    if (requestWorkerStop(worker)) notifyPoster(appState.posterState);
    if (!worker.thread.joinable()) return;
    HANDLE ended = appState.posterEnded.handle;
    if (ended != nullptr && WaitForSingleObject(ended, kPosterStopLimitMs) == WAIT_TIMEOUT) {
        logEvent("The dashboard poster did not stop within " +
                 std::to_string(kPosterStopLimitMs / 1000) +
                 " s; Vantrel ends without waiting for its post");
        appState.posterLeftRunning.store(true);
        worker.thread.detach();
        return;
    }
    worker.thread.join();
}

// Takes the step a worker's new settings call for; stop and start are the worker's own.
template <typename Start, typename Stop>
WorkerStep follow(WorkerThread& worker, bool enabled, bool changed, Start start, Stop stop) {
    const WorkerStep step =
        workerStepFor(worker.running.load(), enabled, changed, UnchangedSettings::kRestart);
    switch (step) {
        case WorkerStep::kStop:
            stop();
            break;
        case WorkerStep::kRestart:
            // The new run says so at once; nothing to report as a stop in between.
            worker.restarting.store(true);
            stop();
            start();
            break;
        case WorkerStep::kStart:
            start();
            break;
        case WorkerStep::kNone:
            break;
    }
    return step;
}

}  // namespace

UdpReceiverSettings udpReceiverSettingsFrom(const Settings& s) { return {s.udpIp, s.udpPort}; }

RigPollerSettings rigPollerSettingsFrom(const Settings& s) {
    return {s.rigProgram, s.hrdHost, s.hrdPort, s.hrdInterval, s.hrdMycall, s.hrdOperator};
}

void startUdpReceiver(const UdpReceiverSettings& settings) {
    appState.udpReceiverSettings = settings;
    UdpReceiverContext ctx;
    ctx.settings = settings;
    ctx.signal = &appState.udpReceiver;
    ctx.status = &appState.statusStore;
    ctx.window = appState.mainWindow.load();
    ctx.settingsFilePath = appState.settingsFilePath;
    ctx.testModeOn = &appState.demoSource.running;
    const int port = settings.port;
    startWorker(appState.udpReceiver, L"UDP receiver", [ctx](uint32_t) { udpReceiverThread(ctx); },
                [window = ctx.window, port](uint32_t) {
                    postToWindow(window, WM_UDP_STATE, kUdpFailed, port);
                });
}

void stopUdpReceiver() { stopWorker(appState.udpReceiver); }

WorkerStep followUdpReceiverSettings(bool enabled, const UdpReceiverSettings& next) {
    return follow(appState.udpReceiver, enabled, next != appState.udpReceiverSettings,
                  [&next] { startUdpReceiver(next); }, stopUdpReceiver);
}

void startRigPoller(const RigPollerSettings& settings) {
    appState.rigPollerSettings = settings;
    RigPollerContext ctx;
    ctx.settings = settings;
    ctx.signal = &appState.rigPoller;
    ctx.status = &appState.statusStore;
    ctx.window = appState.mainWindow.load();
    ctx.radioName = &appState.rigRadioName;
    ctx.settingsFilePath = appState.settingsFilePath;
    startWorker(appState.rigPoller, L"rig control poller",
                [ctx](uint32_t run) mutable {
                    ctx.run = run;
                    rigPollerThread(ctx);
                },
                postFailure(kFailedRigPoller));
}

void stopRigPoller() { stopWorker(appState.rigPoller); }

WorkerStep followRigPollerSettings(bool enabled, const RigPollerSettings& next) {
    return follow(appState.rigPoller, enabled, next != appState.rigPollerSettings,
                  [&next] { startRigPoller(next); }, stopRigPoller);
}

WsjtxReceiverSettings wsjtxReceiverSettingsFrom(const Settings& s) {
    return {s.wsjtxIp, s.wsjtxPort, s.wsjtxOtherPcs};
}

void startWsjtxReceiver(const WsjtxReceiverSettings& settings) {
    appState.wsjtxReceiverSettings = settings;
    WsjtxReceiverContext ctx;
    ctx.settings = settings;
    ctx.signal = &appState.wsjtxReceiver;
    ctx.status = &appState.statusStore;
    ctx.window = appState.mainWindow.load();
    ctx.line = &appState.wsjtxStatusLine;
    ctx.testModeOn = &appState.demoSource.running;
    WsjtxStatusLine* line = ctx.line;
    startWorker(appState.wsjtxReceiver, L"WSJT-X listener",
                [ctx](uint32_t run) mutable {
                    ctx.run = run;
                    wsjtxReceiverThread(ctx);
                },
                [window = ctx.window, line](uint32_t run) {
                    // Told as the run that failed; nothing else of it follows.
                    tellWsjtxLine(*line, window, WsjtxLine{WsjtxState::kFailed, std::wstring()},
                                  run);
                });
}

void stopWsjtxReceiver() { stopWorker(appState.wsjtxReceiver); }

WorkerStep followWsjtxReceiverSettings(bool enabled, const WsjtxReceiverSettings& next) {
    return follow(appState.wsjtxReceiver, enabled, next != appState.wsjtxReceiverSettings,
                  [&next] { startWsjtxReceiver(next); }, stopWsjtxReceiver);
}

void startPoster() {
    // The ended mark belongs to the thread that runs; a second start must not clear it.
    if (appState.poster.running.load()) return;
    PosterContext ctx;
    ctx.status = &appState.statusStore;
    ctx.state = &appState.posterState;
    ctx.running = &appState.poster.running;
    ctx.clock = steadyNowNanoseconds;
    HWND window = appState.mainWindow.load();
    ctx.report = [window](PostTarget target, const PostAttempt& attempt) {
        postToWindow(window, WM_POST_RESULT, static_cast<WPARAM>(target),
                     postSucceeded(attempt) ? kPostSucceeded : kPostFailed);
    };
    HANDLE ended = appState.posterEnded.handle;
    if (ended != nullptr) ResetEvent(ended);
    startWorker(appState.poster, L"dashboard poster",
                [ctx, ended](uint32_t) {
                    const EndedMark mark{ended};
                    runDashboardPoster(ctx);
                },
                postFailure(kFailedPoster));
}

void handPosterTargets() {
    // Only the UI thread writes Settings, so reading it here needs no lock.
    updatePosterTargets(appState.posterState, dashboardTargets(appState.settings));
}

void startDemoSource() {
    startWorker(appState.demoSource, L"test mode",
                [](uint32_t) {
                    runDemoSource(appState.statusStore, [](std::chrono::milliseconds duration) {
                        return waitFor(appState.demoSource, duration);
                    });
                },
                postFailure(kFailedDemoSource));
}

void stopDemoSource() { stopWorker(appState.demoSource); }

void stopAllWorkers() {
    stopWorker(appState.demoSource);
    stopWorker(appState.rigPoller);
    stopWorker(appState.wsjtxReceiver);
    stopWorker(appState.udpReceiver);
    stopPoster();
}

void wakePoster() { notifyPoster(appState.posterState); }

void startUpdateCheckOrSay(UpdateTrigger trigger) {
    if (!startUpdateCheck(updateCheckContext(), trigger)) reportWorkerNotStarted(L"update check");
}
