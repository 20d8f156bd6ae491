#include "app/workers_win.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "app/app_state_win.h"
#include "posting/dashboard_request_win.h"
#include "posting/logged_post_win.h"
#include "posting/poster.h"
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

void reportWorkerNotStarted(const wchar_t* worker) {
    const std::wstring text = std::wstring(L"Windows could not start the ") + worker +
                              L" (no new thread). It stays stopped until Vantrel is started "
                              L"again.";
    MessageBoxW(nullptr, text.c_str(), L"Vantrel", MB_OK | MB_ICONERROR);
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
    if (startWorkerThread(worker.thread, name, std::move(body), failed)) return;
    worker.running.store(false);
    reportWorkerNotStarted(name);
}

// How a stopped worker is shown: the window writes its labels from a posted message.
std::function<void()> postFailure(FailedWorker which) {
    HWND window = appState.mainWindow.load();
    return [window, which] { postToWindow(window, WM_WORKER_FAILED, which, 0); };
}

// Clearing the flag ends a wait of at most a few hundred milliseconds; the stop event ends at
// once a wait on it (the HRD poller's, on its socket or in its pause); a worker waiting on a
// condition gets it notified. Each worker closes its own sockets.
void stopWorker(WorkerThread& worker, std::condition_variable* wakeUp = nullptr) {
    const bool wasRunning = requestWorkerStop(worker);
    if (wasRunning && wakeUp != nullptr) wakeUp->notify_all();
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
    ctx.stateLabel = GetDlgItem(appState.controls.window, kIdHrdState);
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
    ctx.settingsMutex = &appState.settingsMutex;
    ctx.posterCondition = &appState.posterCondition;
    ctx.posterWake = &appState.posterWake;
    ctx.running = &appState.poster.running;
    ctx.targets[kPostCorvanta] = &appState.settings.corvanta;
    ctx.targets[kPostWp] = &appState.settings.wp;
    ctx.clock = steadyNowNanoseconds;
    HWND window = appState.mainWindow.load();
    ctx.report = [window](int target, bool ok) {
        postToWindow(window, WM_POST_RESULT, static_cast<WPARAM>(target),
                     ok ? kPostSucceeded : kPostFailed);
    };
    useLoggedPosts(ctx);
    startWorker(appState.poster, L"dashboard poster", [ctx]() mutable { runPoster(ctx); },
                postFailure(kFailedPoster));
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
    // The Poster's wait is bounded by 200 ms, so a notify without the mutex cannot be lost
    // for longer than that.
    stopWorker(appState.poster, &appState.posterCondition);
}

void wakePoster() {
    {
        std::lock_guard<std::mutex> lock(appState.settingsMutex);
        appState.posterWake = true;
    }
    appState.posterCondition.notify_one();
}

void startUpdateCheckOrSay(UpdateTrigger trigger) {
    if (!startUpdateCheck(updateCheckContext(), trigger)) reportWorkerNotStarted(L"update check");
}
