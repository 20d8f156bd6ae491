#include "posting/poster.h"

#include <chrono>
#include <cstdint>

namespace {

constexpr int64_t kNeverDue = INT64_MAX;

// When the target may post next: after the one-second gap for a new call, else after its
// interval (never sooner than the gap), or when its repost wait ends, whichever comes first;
// kNeverDue while it has nothing to send.
int64_t targetDueTime(const TargetPostState& state, const DashboardTarget& copy,
                      const StatusCopy& snapshot) {
    // Count 0 is "nothing ever arrived".
    if (!copy.enabled || snapshot.changeCount == 0) return kNeverDue;
    // Measured from the last post, failed or not, as the interval is: a dashboard that keeps
    // failing is still tried no more often than this.
    const int64_t repost =
        copy.repostMinutes > 0
            ? state.lastPostTime + static_cast<int64_t>(copy.repostMinutes) * 60'000'000'000LL
            : kNeverDue;
    const bool news = snapshot.changeCount != state.lastPostedCount;
    if (!news && !state.lastPostFailed) return repost;
    const std::wstring& call = snapshot.record.call;
    const bool newCall = news && !call.empty() && call != state.lastPostedCall;
    const int64_t interval = static_cast<int64_t>(copy.intervalSeconds) * 1'000'000'000LL;
    const int64_t after =
        newCall || interval < kMinPostGapNanoseconds ? kMinPostGapNanoseconds : interval;
    const int64_t due = state.lastPostTime + after;
    return repost < due ? repost : due;
}

}  // namespace

bool targetIsDue(const TargetPostState& state, const DashboardTarget& copy,
                 const StatusCopy& snapshot, int64_t now) {
    return targetDueTime(state, copy, snapshot) <= now;
}

void initPostStates(TargetPostState (&states)[kPostTargetCount], int64_t now) {
    for (TargetPostState& s : states) {
        s.lastPostTime = now - kPosterStartBackdateNanoseconds;
        s.lastPostedCount = 0;
        s.lastPostedCall.clear();
        s.lastPostFailed = false;
    }
}

void updatePosterTargets(PosterState& state, const DashboardTargets& targets) {
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.targets = targets;
        state.wake = true;
    }
    state.condition.notify_one();
}

void notifyPoster(PosterState& state) {
    // Set under the lock, so that a wake (or a cleared running flag) that comes between the
    // loop's check and its wait is never lost.
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.wake = true;
    }
    state.condition.notify_one();
}

void posterPass(PosterContext& ctx, TargetPostState (&states)[kPostTargetCount]) {
    const StatusCopy snapshot = copyStatus(*ctx.status);
    if (snapshot.changeCount == 0) return;
    for (PostTarget t : kPostTargets) {
        // A stop does not wait for the other target's post as well: with the deadline of the
        // one under way, that bounds how long a stop waits.
        if (!ctx.running->load()) return;
        // Taken again for each target: a save made while the first target's post runs is
        // what the second one gets.
        DashboardTarget copy;
        {
            std::lock_guard<std::mutex> lock(ctx.state->mutex);
            copy = ctx.state->targets[t];
        }
        TargetPostState& state = states[t];
        if (!targetIsDue(state, copy, snapshot, ctx.clock())) continue;
        const PostAttempt attempt = ctx.post(t, snapshot.record, copy);
        const bool ok = postSucceeded(attempt);
        // A failed post counts as done for the call and the news it carried, so a failing
        // dashboard is tried once per interval and never in a tight loop.
        state.lastPostTime = ctx.clock();
        state.lastPostedCount = snapshot.changeCount;
        state.lastPostedCall = snapshot.record.call;
        state.lastPostFailed = !ok;
        if (ctx.report) ctx.report(t, attempt);
    }
}

int64_t nanosecondsUntilDue(const TargetPostState (&states)[kPostTargetCount],
                            const DashboardTargets& targets, const StatusCopy& snapshot,
                            int64_t now, int64_t longest) {
    int64_t wait = longest;
    for (PostTarget t : kPostTargets) {
        const int64_t due = targetDueTime(states[t], targets[t], snapshot);
        if (due == kNeverDue) continue;
        const int64_t left = due - now;
        if (left < wait) wait = left < 0 ? 0 : left;
    }
    return wait;
}

void runPoster(PosterContext& ctx) {
    TargetPostState states[kPostTargetCount];
    initPostStates(states, ctx.clock());
    PosterState& shared = *ctx.state;
    const int64_t longest = ctx.waitMilliseconds * 1'000'000LL;
    int64_t wait = longest;
    while (ctx.running->load()) {
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.condition.wait_until(
                lock, std::chrono::steady_clock::now() + std::chrono::nanoseconds(wait),
                [&] { return shared.wake || !ctx.running->load(); });
            shared.wake = false;
            if (!ctx.running->load()) return;
        }
        posterPass(ctx, states);
        // What is left to send decides the next wait; a change meanwhile wakes it anyway.
        DashboardTargets targets;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            targets = shared.targets;
        }
        wait = nanosecondsUntilDue(states, targets, copyStatus(*ctx.status), ctx.clock(), longest);
        // Never a loop without a pause, whatever the clock does.
        if (wait < 1'000'000) wait = 1'000'000;
    }
}
