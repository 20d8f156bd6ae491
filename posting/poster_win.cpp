/*
 * Wires the platform-free post loop to the program's shared state: a context on this thread's
 * stack gets pointers into appState plus the clock, post and report functions, and runPoster then
 * works from it on the calling thread.
 */
#include "posting/poster_thread_win.h"

#include "app/app_state_win.h"
#include "posting/dashboard_request_win.h"
#include "posting/poster.h"

void posterThread() {
    PosterContext ctx;
    ctx.status = &appState.status;
    ctx.settingsMutex = &appState.settingsMutex;
    ctx.posterCondition = &appState.posterCondition;
    ctx.posterWake = &appState.posterWake;
    ctx.running = &appState.poster.running;
    ctx.targets[0] = &appState.settings.corvanta;
    ctx.targets[1] = &appState.settings.wp;
    ctx.clock = steadyNowNanoseconds;
    ctx.post = postStationUpdate;
    ctx.report = [](int target, bool ok) {
        postToMainWindow(WM_POST_RESULT, static_cast<WPARAM>(target),
                         ok ? kPostSucceeded : kPostFailed);
    };
    runPoster(ctx);
}
