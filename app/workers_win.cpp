#include "app/workers_win.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "app/app_state_win.h"
#include "posting/logged_post_win.h"
#include "posting/poster.h"
#include "settings/dashboards.h"
#include "settings/settings.h"
#include "sources/demo_source.h"
#include "sources/hrd_poller_win.h"
#include "sources/udp_receiver_win.h"
#include "system/window_messages_win.h"
#include "system/worker_start_win.h"

namespace {

// A worker that ended by itself (for example a receiver that could not bind) leaves its
// thread joinable; a new start must not replace a joinable thread object.
void joinIfJoinable(WorkerThread& worker) {
    if (worker.thread.joinable()) worker.thread.join();
}

// The name is what the user is told when Windows cannot make the thread. A worker that
// fails inside is stopped like one that ended by itself, and shown lets the window say so.
void startWorker(WorkerThread& worker, const wchar_t* name, std::function<void()> body,
                 std::function<void()> shown) {
    if (worker.running.load()) return;
    joinIfJoinable(worker);
    beginWorkerRun(worker);
    auto failed = [&worker, shown = std::move(shown)] {
        worker.running.store(false);
        shown();
    };
    if (!startWorkerThread(worker.thread, name, std::move(body), failed)) worker.running.store(false);
}

// How a stopped worker is shown: the window writes its labels from a posted message.
std::function<void()> postFailure(FailedWorker which) {
    HWND window = appState.mainWindow.load();
    return [window, which] { postToWindow(window, WM_WORKER_FAILED, which, 0); };
}

// Clearing the flag ends a wait of at most a few hundred milliseconds; the stop event ends at
// once a wait on it (the HRD poller's, on its socket or in its pause); the Poster, waiting on
// its condition, is woken. Each worker closes its own sockets.
void stopWorker(WorkerThread& worker, PosterState* poster = nullptr) {
    const bool wasRunning = requestWorkerStop(worker);
    if (wasRunning && poster != nullptr) notifyPoster(*poster);
    joinIfJoinable(worker);
}

HrdConnectionSettings currentHrdSettings() {
    std::lock_guard<std::mutex> lock(appState.settingsMutex);
    const Settings& s = appState.settings;
    return {s.hrdHost, s.hrdPort, s.hrdInterval, s.hrdMycall, s.hrdOperator};
}

}  // namespace

void startUdpReceiver(const std::wstring& address, int port) {
    UdpReceiverContext ctx;
    ctx.address = address;
    ctx.port = port;
    ctx.signal = &appState.udpReceiver;
    ctx.status = &appState.status;
    ctx.window = appState.mainWindow.load();
    ctx.settingsFilePath = appState.settingsFilePath;
    ctx.testModeOn = &appState.demoSource.running;
    startWorker(appState.udpReceiver, L"UDP receiver", [ctx] { udpReceiverThread(ctx); },
                [window = ctx.window, port] { postToWindow(window, WM_UDP_STATE, kUdpFailed, port); });
}

void stopUdpReceiver() { stopWorker(appState.udpReceiver); }

void startHrdPoller() {
    HrdPollerContext ctx;
    ctx.signal = &appState.hrdPoller;
    ctx.status = &appState.status;
    ctx.stateLabel = appState.controls.hrdStateLabel;
    ctx.settingsFilePath = appState.settingsFilePath;
    ctx.currentSettings = currentHrdSettings;
    startWorker(appState.hrdPoller, L"HRD poller", [ctx] { hrdPollerThread(ctx); },
                postFailure(kFailedHrdPoller));
}

void stopHrdPoller() { stopWorker(appState.hrdPoller); }

void restartHrdPoller() {
    appState.hrdPoller.restarting.store(true);
    stopWorker(appState.hrdPoller);
    startHrdPoller();
}

void startPoster() {
    PosterContext ctx;
    ctx.status = &appState.status;
    ctx.state = &appState.posterState;
    ctx.running = &appState.poster.running;
    ctx.clock = steadyNowNanoseconds;
    HWND window = appState.mainWindow.load();
    ctx.report = [window](PostTarget target, const PostAttempt& attempt) {
        postToWindow(window, WM_POST_RESULT, static_cast<WPARAM>(target),
                     postSucceeded(attempt) ? kPostSucceeded : kPostFailed);
    };
    startWorker(appState.poster, L"dashboard poster", [ctx] { runDashboardPoster(ctx); },
                postFailure(kFailedPoster));
}

void handPosterTargets() {
    // Only the UI thread writes Settings, so reading it here needs no lock.
    updatePosterTargets(appState.posterState, dashboardTargets(appState.settings));
}

void startDemoSource() {
    startWorker(appState.demoSource, L"test mode",
                [] { runDemoSource(appState.status, appState.demoSource.running); },
                postFailure(kFailedDemoSource));
}

void stopDemoSource() { stopWorker(appState.demoSource); }

void stopAllWorkers() {
    stopWorker(appState.demoSource);
    stopWorker(appState.hrdPoller);
    stopWorker(appState.udpReceiver);
    stopWorker(appState.poster, &appState.posterState);
}

void wakePoster() { notifyPoster(appState.posterState); }
