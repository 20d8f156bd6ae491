#include "app/workers_win.h"

#include <string>

#include "app/app_state_win.h"
#include "app/tray_win.h"
#include "posting/poster_thread_win.h"
#include "settings/settings.h"
#include "sources/demo_source.h"
#include "sources/hrd_poller_win.h"
#include "sources/text_convert_win.h"
#include "sources/udp_receiver_win.h"
#include "system/worker_start_win.h"
#include "ui/ui_win.h"

namespace {

// A worker that ended by itself (for example a receiver that could not bind) leaves its
// thread joinable; a new start must not replace a joinable thread object.
void joinIfJoinable(WorkerThread& worker) {
    if (worker.thread.joinable()) worker.thread.join();
}

}  // namespace

void startUdpReceiver() {
    WorkerThread& w = appState.udpReceiver;
    if (w.running.load()) return;
    const std::wstring address = readWindowText(appState.udpIpEdit);
    const int port = portOrDefault(readWindowText(appState.udpPortEdit), kDefaultUdpPort);
    joinIfJoinable(w);
    w.running.store(true);
    if (!startWorkerThread(w.thread, L"UDP receiver", udpReceiverThread, wideToUtf8(address), port))
        w.running.store(false);
}

void stopUdpReceiver() {
    WorkerThread& w = appState.udpReceiver;
    if (w.running.exchange(false)) closeWorkerSocket(w);
    joinIfJoinable(w);
}

void startHrdPoller() {
    WorkerThread& w = appState.hrdPoller;
    if (w.running.load()) return;
    joinIfJoinable(w);
    w.running.store(true);
    if (!startWorkerThread(w.thread, L"HRD poller", hrdPollerThread)) w.running.store(false);
}

void stopHrdPoller() {
    WorkerThread& w = appState.hrdPoller;
    w.running.exchange(false);
    closeWorkerSocket(w);
    joinIfJoinable(w);
}

void startPoster() {
    WorkerThread& w = appState.poster;
    if (w.running.load()) return;
    joinIfJoinable(w);
    w.running.store(true);
    if (!startWorkerThread(w.thread, L"dashboard poster", posterThread)) w.running.store(false);
}

void stopPoster() {
    WorkerThread& w = appState.poster;
    // The Poster's wait is bounded by 200 ms, so a notify without the mutex cannot be lost
    // for longer than that.
    if (w.running.exchange(false)) appState.posterCondition.notify_all();
    joinIfJoinable(w);
}

void startDemoSource() {
    WorkerThread& w = appState.demoSource;
    if (w.running.load()) return;
    joinIfJoinable(w);
    w.running.store(true);
    if (!startWorkerThread(w.thread, L"test mode", [] {
            runDemoSource(appState.status, appState.demoSource.running);
        }))
        w.running.store(false);
}

void stopDemoSource() {
    WorkerThread& w = appState.demoSource;
    w.running.exchange(false);
    joinIfJoinable(w);
}

void wakePoster() {
    {
        std::lock_guard<std::mutex> lock(appState.settingsMutex);
        appState.posterWake = true;
    }
    appState.posterCondition.notify_one();
}

void confirmExit(HWND owner) {
    const int answer = MessageBoxW(
        owner,
        L"This will fully close the Vantrel and stop posting your station.\n\nDo you want to "
        L"continue?",
        L"Exit Vantrel", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
    stopDemoSource();
    stopHrdPoller();
    stopUdpReceiver();
    stopPoster();
    removeTrayIcon();
    DestroyWindow(appState.mainWindow.load());
}
