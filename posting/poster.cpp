#include "posting/poster.h"

#include <chrono>

bool targetIsDue(const TargetPostState& state, const DashboardTarget& copy,
                 const StatusSnapshot& snapshot, int64_t now) {
    if (!copy.enabled) return false;
    const int64_t sinceLast = now - state.lastPostTime;
    if (sinceLast < kMinPostGapNanoseconds) return false;
    // Count 0 is "nothing ever arrived".
    const bool news = snapshot.changeCount != state.lastPostedCount;
    if (!news && !state.lastPostFailed) return false;
    const std::wstring& call = snapshot.status.call;
    if (news && !call.empty() && call != state.lastPostedCall) return true;
    const int64_t interval = static_cast<int64_t>(copy.intervalSeconds) * 1'000'000'000LL;
    return sinceLast >= interval;
}

void initPostStates(TargetPostState (&states)[2], int64_t now) {
    for (TargetPostState& s : states) {
        s.lastPostTime = now - kPosterStartBackdateNanoseconds;
        s.lastPostedCount = 0;
        s.lastPostedCall.clear();
        s.lastPostFailed = false;
    }
}

void posterPass(PosterContext& ctx, TargetPostState (&states)[2]) {
    const StatusSnapshot snapshot = snapshotStatus(*ctx.status);
    if (snapshot.changeCount == 0) return;
    for (int t = 0; t < 2; ++t) {
        DashboardTarget copy;
        {
            std::lock_guard<std::mutex> lock(*ctx.settingsMutex);
            copy = *ctx.targets[t];
        }
        TargetPostState& state = states[t];
        if (!targetIsDue(state, copy, snapshot, ctx.clock())) continue;
        const bool ok = ctx.post(snapshot.status, copy.url, copy.id, copy.apiKey);
        // A failed post counts as done for the call and the news it carried, so a failing
        // dashboard is tried once per interval and never in a tight loop.
        state.lastPostTime = ctx.clock();
        state.lastPostedCount = snapshot.changeCount;
        state.lastPostedCall = snapshot.status.call;
        state.lastPostFailed = !ok;
        if (ctx.report) ctx.report(t, ok);
    }
}

void runPoster(PosterContext& ctx) {
    TargetPostState states[2];
    initPostStates(states, ctx.clock());
    while (ctx.running->load()) {
        {
            std::unique_lock<std::mutex> lock(*ctx.settingsMutex);
            ctx.posterCondition->wait_until(
                lock, std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(ctx.waitMilliseconds),
                [&ctx] { return *ctx.posterWake || !ctx.running->load(); });
            *ctx.posterWake = false;
            if (!ctx.running->load()) return;
        }
        posterPass(ctx, states);
    }
}
