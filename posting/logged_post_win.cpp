/*
 * Fills in the context's post and report callbacks, then runs the Poster's loop, which blocks
 * until running is cleared. The sessions and log gates are locals captured by reference, so they
 * must outlive that call, and the callbacks must not be used after it.
 */
#include "posting/logged_post_win.h"

#include <windows.h>

#include <utility>

#include "posting/dashboard_request_win.h"
#include "posting/post_attempt.h"
#include "system/log_rules.h"
#include "system/log_win.h"

void runDashboardPoster(PosterContext ctx) {
    // This thread's own: both live as long as the loop, and nothing else reaches them.
    DashboardSession sessions[kPostTargetCount];
    PostLogGate gates[kPostTargetCount];
    ctx.post = [&sessions](PostTarget target, const StationRecord& snapshot,
                           const DashboardTarget& dashboard) {
        return postStationUpdate(sessions[target], snapshot, dashboard.url, dashboard.id,
                                 dashboard.apiKey);
    };
    // The caller's report is moved into the closure before ctx.report is overwritten, so the
    // wrapper calls the original and not itself.
    ctx.report = [&gates, report = std::move(ctx.report)](PostTarget target,
                                                          const PostAttempt& attempt) {
        if (report) report(target, attempt);
        const bool ok = postSucceeded(attempt);
        if (shouldLogPostOutcome(gates[target], ok, static_cast<int64_t>(GetTickCount64())))
            logEvent(postAttemptLine(kPostTargetNames[target], attempt));
    };
    runPoster(ctx);
}
