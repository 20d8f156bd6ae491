// When each dashboard target gets the current station state, and the loop that posts it.
// Platform-free: the clock, the POST and the report of its result are passed in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "posting/post_attempt.h"
#include "settings/dashboards.h"
#include "status/station_status.h"
#include "system/worker_states.h"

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
// passed and there is something it has not received (news, or the state its failed post lost),
// or its repost wait (repostMinutes, when set) has passed since its last post, whatever
// changed meanwhile.
bool targetIsDue(const TargetPostState& state, const DashboardTarget& copy,
                 const StatusCopy& snapshot, int64_t now);

// The Poster's own lock, wake-up and copy of its two targets. app/ hands it a new copy after
// load and after each save; a status change or a stop wakes it.
struct PosterState {
    std::mutex mutex;  // guards wake and targets
    std::condition_variable condition;
    bool wake = false;
    DashboardTargets targets;
};

// Replaces the Poster's copy of both targets and wakes it, so that a target just enabled is
// posted to at once when it is due.
void updatePosterTargets(PosterState& state, const DashboardTargets& targets);

// Wakes the Poster for a pass, or to notice that running was cleared.
void notifyPoster(PosterState& state);

struct PosterContext {
    StatusStore* status = nullptr;
    PosterState* state = nullptr;
    std::atomic<bool>* running = nullptr;
    std::function<int64_t()> clock;  // steady, nanoseconds
    // Runs on the Poster's thread, one target after the other.
    std::function<PostAttempt(PostTarget, const StationRecord&, const DashboardTarget&)> post;
    std::function<void(PostTarget, const PostAttempt&)> report;
    // The longest wait between passes; the tests lengthen it to tell a wake from the deadline.
    int64_t waitMilliseconds = kPosterWaitMilliseconds;
};

// How long the Poster may wait before its next pass: until the first moment a target with
// something to send becomes due (the one-second gap or its interval ends), at most longest
// nanoseconds, 0 when one is due now. A change that came too soon after the last post is then
// sent the moment the gap allows, not at the next pass of the longest wait.
int64_t nanosecondsUntilDue(const TargetPostState (&states)[kPostTargetCount],
                            const DashboardTargets& targets, const StatusCopy& snapshot,
                            int64_t now, int64_t longest);

// Both records as they are at start: last post an hour back, nothing posted.
void initPostStates(TargetPostState (&states)[kPostTargetCount], int64_t now);

// One pass after the wait: snapshot, then for each target in turn the decision and the post.
// A cleared running flag ends it before the next target.
void posterPass(PosterContext& ctx, TargetPostState (&states)[kPostTargetCount]);

// The whole loop until running is cleared.
void runPoster(PosterContext& ctx);
