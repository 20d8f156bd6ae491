#include "app/workers_win.h"

#include <string>
#include <utility>

#include "app/app_state_win.h"
#include "app/source_table_win.h"
#include "posting/logged_post_win.h"
#include "posting/post_attempt.h"
#include "posting/poster.h"
#include "settings/dashboards.h"
#include "system/log_win.h"
#include "system/worker_start_win.h"
#include "ui/control_ids.h"
#include "ui/layout_win.h"
#include "update/update_rules.h"
#include "update/version.h"

namespace {

// A worker that ended by itself (for example a receiver that could not bind) leaves its
// thread joinable; a new start must not replace a joinable thread object.
void joinIfJoinable(WorkerThread& worker) {
    if (worker.thread.joinable()) worker.thread.join();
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

// The Poster waits on its condition, not on its stop event: a stop wakes it. Exit must not hang
// on a post that outlives its own deadline (a call that WinHTTP does not bound as asked).
void stopPoster() {
    if (stopWorker(appState.poster, [] { notifyPoster(appState.posterState); },
                   appState.posterEnded.handle, kPosterStopLimitMs)) {
        return;
    }
    logEvent("The dashboard poster did not stop within " +
             std::to_string(kPosterStopLimitMs / 1000) +
             " s; Vantrel ends without waiting for its post");
    appState.posterLeftRunning.store(true);
}

void setUpdateLabel(const std::wstring& text) {
    setControlText(GetDlgItem(appState.controls.window, kIdUpdateStatus), text);
}

}  // namespace

void reportWorkerNotStarted(const wchar_t* worker) {
    const std::wstring text = std::wstring(L"Windows could not start the ") + worker +
                              L" (no new thread). It stays stopped until Vantrel is started "
                              L"again.";
    MessageBoxW(nullptr, text.c_str(), L"Vantrel", MB_OK | MB_ICONERROR);
}

// Both the body and the failure are handed the run this start begins: a stop may come before
// the new thread's first instruction, and a run read there would be the stop's, which the
// window takes as current.
bool startWorker(WorkerThread& worker, const wchar_t* name, std::function<void(uint32_t)> body,
                 std::function<void(uint32_t)> failed) {
    if (worker.running.load()) return true;
    joinIfJoinable(worker);
    const uint32_t run = beginWorkerRun(worker);
    auto onFailure = [&worker, run, failed = std::move(failed)] {
        worker.running.store(false);
        if (failed) failed(run);
    };
    if (startWorkerThread(worker.thread, name, [run, body = std::move(body)] { body(run); },
                          onFailure)) {
        return true;
    }
    worker.running.store(false);
    reportWorkerNotStarted(name);
    return false;
}

bool stopWorker(WorkerThread& worker, const std::function<void()>& wake, HANDLE ended,
                DWORD limitMs) {
    if (requestWorkerStop(worker) && wake) wake();
    if (!worker.thread.joinable()) return true;
    if (ended != nullptr && WaitForSingleObject(ended, limitMs) == WAIT_TIMEOUT) {
        worker.thread.detach();
        return false;
    }
    worker.thread.join();
    return true;
}

WorkerStep followWorker(WorkerThread& worker, bool enabled, bool changed,
                        UnchangedSettings unchanged, const std::function<void()>& start,
                        const std::function<void()>& stop) {
    const WorkerStep step = workerStepFor(worker.running.load(), enabled, changed, unchanged);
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
                [window](uint32_t) { postToWindow(window, WM_POSTER_FAILED, 0, 0); });
}

void handPosterTargets() {
    // Settings are the UI thread's alone, as is this call.
    updatePosterTargets(appState.posterState, dashboardTargets(appState.settings));
}

void stopAllWorkers() {
    // The Poster last: the sources' last changes may still wake it.
    stopAllSources();
    stopPoster();
}

void wakePoster() { notifyPoster(appState.posterState); }

void startUpdateCheckOrSay(UpdateTrigger trigger) {
    switch (startUpdateCheck(updateCheckContext(), trigger)) {
        case UpdateCheckStart::kStarted:
            if (trigger == kUpdateManual) setUpdateLabel(L"Checking...");
            break;
        case UpdateCheckStart::kAlreadyRunning:
            break;
        case UpdateCheckStart::kNoThread:
            setUpdateLabel(updateStatusText(kUpdateFailed, L""));
            reportWorkerNotStarted(L"update check");
            break;
    }
}
