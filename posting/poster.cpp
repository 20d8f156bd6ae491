#include "posting/poster.h"

#include <chrono>

bool targetIsDue(const TargetPostState& state, const DashboardTarget& copy,
                 const StatusSnapshot& snapshot, int64_t now) {
    if (!copy.enabled) return false;
    // Nothing new since this target's last post (count 0 is "nothing ever arrived").
    if (snapshot.changeCount == state.lastPostedCount) return false;
    const std::wstring& call = snapshot.status.call;
    if (!call.empty() && call != state.lastPostedCall) return true;
    const int64_t interval = static_cast<int64_t>(copy.intervalSeconds) * 1'000'000'000LL;
    return now - state.lastPostTime >= interval;
}

void initPostStates(TargetPostState (&states)[2], int64_t now) {
    for (TargetPostState& s : states) {
        s.lastPostTime = now - kPosterStartBackdateNanoseconds;
        s.lastPostedCount = 0;
        s.lastPostedCall.clear();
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
        // A failed post counts as done: there is no retry, the next post waits for news.
        state.lastPostTime = ctx.clock();
        state.lastPostedCount = snapshot.changeCount;
        state.lastPostedCall = snapshot.status.call;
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
                          std::chrono::milliseconds(kPosterWaitMilliseconds),
                [&ctx] { return *ctx.posterWake || !ctx.running->load(); });
            *ctx.posterWake = false;
            if (!ctx.running->load()) return;
        }
        posterPass(ctx, states);
    }
}
