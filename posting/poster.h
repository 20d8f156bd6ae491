// When each dashboard target gets the current station state, and the loop that posts it.
// Platform-free: the clock, the POST and the result report are passed in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "settings/settings.h"
#include "status/station_status.h"

// The first change after start-up must go out at once for any interval up to an hour.
constexpr int64_t kPosterStartBackdateNanoseconds = 3600LL * 1'000'000'000LL;
// Longest wait between two passes, so that an elapsed interval or a stop is noticed quickly.
constexpr int64_t kPosterWaitMilliseconds = 200;
// Shortest time between two posts to one target, new calls included (the shortest interval on
// offer): a burst of calls from a replayed log or a stranger on the network must not hammer a
// dashboard with the user's key.
constexpr int64_t kMinPostGapNanoseconds = 1'000'000'000LL;

// Per-target bookkeeping, owned by the Poster thread alone.
struct TargetPostState {
    int64_t lastPostTime = 0;  // steady clock, nanoseconds
    uint64_t lastPostedCount = 0;
    std::wstring lastPostedCall;
    bool lastPostFailed = false;  // the newest state is then sent again one interval later
};

// True when the target is enabled, at least a second has passed since its last post, and
// either something arrived since then and a new non-empty call came in, or its interval has
// passed and there is something it has not received (news, or the state its failed post lost).
bool targetIsDue(const TargetPostState& state, const DashboardTarget& copy,
                 const StatusSnapshot& snapshot, int64_t now);

struct PosterContext {
    StatusState* status = nullptr;
    std::mutex* settingsMutex = nullptr;  // guards the targets and posterWake
    std::condition_variable* posterCondition = nullptr;
    bool* posterWake = nullptr;
    std::atomic<bool>* running = nullptr;
    const DashboardTarget* targets[2] = {nullptr, nullptr};  // 0 Corvanta, 1 WP
    std::function<int64_t()> clock;                          // steady, nanoseconds
    std::function<bool(const StationStatus&, const std::wstring& url, const std::wstring& id,
                       const std::wstring& key)>
        post;
    std::function<void(int target, bool ok)> report;
    // The longest wait between passes; the tests lengthen it to tell a wake from the deadline.
    int64_t waitMilliseconds = kPosterWaitMilliseconds;
};

// Both records as they are at start: last post an hour back, nothing posted.
void initPostStates(TargetPostState (&states)[2], int64_t now);

// One pass after the wait: snapshot, then for each target in turn the decision and the post.
void posterPass(PosterContext& ctx, TargetPostState (&states)[2]);

// The whole loop until running is cleared.
void runPoster(PosterContext& ctx);
