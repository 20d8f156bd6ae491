#include "posting/logged_post_win.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "posting/dashboard_request_win.h"
#include "posting/post_attempt.h"
#include "system/log_rules.h"
#include "system/log_win.h"

namespace {

const char* const kTargetNames[2] = {"Corvanta dashboard", "WP dashboard"};

// The post and its report run one after the other on the Poster's thread, so the report finds
// here the attempt the post just made.
struct PostLog {
    PostAttempt lastAttempt;
    PostLogGate gates[2];
};

}  // namespace

void useLoggedPosts(PosterContext& ctx) {
    const auto log = std::make_shared<PostLog>();
    ctx.post = [log](const StationStatus& snapshot, const std::wstring& url, const std::wstring& id,
                     const std::wstring& key) {
        return postStationUpdate(snapshot, url, id, key, &log->lastAttempt);
    };
    ctx.report = [log, report = std::move(ctx.report)](int target, bool ok) {
        if (report) report(target, ok);
        if (target < 0 || target > 1) return;
        if (shouldLogPostOutcome(log->gates[target], ok, static_cast<int64_t>(GetTickCount64())))
            logEvent(postAttemptLine(kTargetNames[target], log->lastAttempt));
    };
}
