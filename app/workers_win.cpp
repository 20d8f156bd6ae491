#include "app/workers_win.h"

#include <string>
#include <utility>
#include <vector>

#include "app/app_state_win.h"
#include "app/source_table_win.h"
#include "app/worker_thread_win.h"
#include "base/text_convert.h"
#include "posting/logged_post_win.h"
#include "posting/post_attempt.h"
#include "posting/post_history.h"
#include "posting/poster.h"
#include "settings/dashboards.h"
#include "system/log_win.h"
#include "ui/control_ids.h"
#include "ui/layout_win.h"
#include "update/update_rules.h"
#include "update/version.h"

namespace {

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

void startPoster() {
    // The ended mark belongs to the thread that runs; a second start must not clear it.
    if (appState.poster.running.load()) return;
    PosterContext ctx;
    ctx.status = &appState.statusStore;
    ctx.state = &appState.posterState;
    ctx.running = &appState.poster.running;
    ctx.clock = steadyNowNanoseconds;
    HWND window = appState.mainWindow.load();
    PostHistory* history = &appState.postHistory;
    ctx.report = [window, history](PostTarget target, const PostAttempt& attempt) {
        recordPostResult(*history, target, localLogTime(), attempt);
        postToWindow(window, WM_POST_RESULT, static_cast<WPARAM>(target),
                     static_cast<LPARAM>(packPostOutcome(attempt)));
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
    // Nothing logs a key; were a failure text or a URL to carry one, the log hides it.
    std::vector<std::string> keys;
    for (PostTarget t : kPostTargets)
        keys.push_back(wideToUtf8(dashboardOf(appState.settings, t).apiKey));
    hideInLog(keys);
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
