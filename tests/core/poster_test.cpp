#include "posting/poster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000'000LL;

struct PostRecord {
    int target;  // 0 or 1, from the URL passed to the post
    StationRecord status;
    std::wstring id;
    std::wstring key;
    int64_t time;
};

// What a post returns for a dashboard that takes it (HTTP 200) or one that does not answer.
PostAttempt attemptWith(bool ok) {
    PostAttempt attempt;
    attempt.sent = true;
    attempt.replied = ok;
    attempt.httpStatus = ok ? 200 : 0;
    return attempt;
}

// The tests change corvanta and wp as the settings form would; each pass first hands the
// Poster a copy of both, as app/ does after a save.
struct PosterFixture {
    StatusStore status;
    PosterState poster;
    std::atomic<bool> running{true};
    DashboardTarget corvanta;
    DashboardTarget wp;
    int64_t now = 50'000 * kSecond;
    int64_t postDuration = 0;  // how far one post moves the clock
    bool postResult = true;
    std::vector<PostRecord> posts;
    std::vector<std::pair<int, bool>> reports;
    PosterContext ctx;
    TargetPostState states[2];

    PosterFixture() {
        corvanta = {true, L"https://corvanta.example", L"cid", L"ckey", 30};
        wp = {false, L"https://wp.example", L"wid", L"wkey", 30};
        status.clock = [this] { return now; };
        ctx.status = &status;
        ctx.state = &poster;
        ctx.running = &running;
        ctx.clock = [this] { return now; };
        ctx.post = [this](PostTarget, const StationRecord& s, const DashboardTarget& target) {
            posts.push_back({target.url == L"https://wp.example" ? 1 : 0, s, target.id,
                             target.apiKey, now});
            now += postDuration;
            return attemptWith(postResult);
        };
        ctx.report = [this](PostTarget target, const PostAttempt& attempt) {
            reports.push_back({target, postSucceeded(attempt)});
        };
        initPostStates(states, now);
    }

    void handOverTargets() { updatePosterTargets(poster, {corvanta, wp}); }
    void pass() {
        handOverTargets();
        posterPass(ctx, states);
    }
    void advance(double seconds) { now += static_cast<int64_t>(seconds * kSecond); }
    void setFreq(const wchar_t* freq, const wchar_t* call = L"") {
        StationRecord s;
        s.freq = freq;
        s.call = call;
        replaceStatus(status, s);
    }
    int postsTo(int target) const {
        int n = 0;
        for (const PostRecord& p : posts) n += p.target == target;
        return n;
    }
};

TEST(TargetIsDue, DecisionTable) {
    const int64_t now = 10'000 * kSecond;
    DashboardTarget on{true, L"u", L"i", L"k", 30};
    DashboardTarget off = on;
    off.enabled = false;
    TargetPostState fresh;
    fresh.lastPostTime = now - 5 * kSecond;
    fresh.lastPostedCount = 7;
    fresh.lastPostedCall = L"AA1A";
    auto snap = [](uint64_t count, const wchar_t* call) {
        StatusCopy s;
        s.changeCount = count;
        s.record.call = call;
        return s;
    };
    TargetPostState old = fresh;
    old.lastPostTime = now - 30 * kSecond;
    TargetPostState failed = fresh;
    failed.lastPostFailed = true;
    TargetPostState failedOld = old;
    failedOld.lastPostFailed = true;
    TargetPostState recent = fresh;
    recent.lastPostTime = now - kSecond + 1;
    TargetPostState secondAgo = fresh;
    secondAgo.lastPostTime = now - kSecond;
    TargetPostState minuteAgo = fresh;
    minuteAgo.lastPostTime = now - 60 * kSecond;
    TargetPostState minuteAgoLess = fresh;
    minuteAgoLess.lastPostTime = now - 60 * kSecond + 1;
    TargetPostState failedMinuteAgo = minuteAgo;
    failedMinuteAgo.lastPostFailed = true;
    TargetPostState hourAgo = fresh;
    hourAgo.lastPostTime = now - 3600 * kSecond;
    DashboardTarget reposting = on;
    reposting.repostMinutes = 1;
    DashboardTarget repostingOff = reposting;
    repostingOff.enabled = false;
    DashboardTarget repostingSlow = reposting;
    repostingSlow.intervalSeconds = 300;
    DashboardTarget repostingTwo = on;
    repostingTwo.repostMinutes = 2;
    const struct {
        const char* what;
        const TargetPostState& state;
        const DashboardTarget& target;
        StatusCopy snapshot;
        bool due;
    } cases[] = {
        {"disabled, new call", fresh, off, snap(8, L"BB2B"), false},
        {"same count, new call", fresh, on, snap(7, L"BB2B"), false},
        {"same count, interval passed", old, on, snap(7, L"AA1A"), false},
        {"new call within interval", fresh, on, snap(8, L"BB2B"), true},
        {"same call within interval", fresh, on, snap(8, L"AA1A"), false},
        {"call differs only in case", fresh, on, snap(8, L"aa1a"), true},
        {"cleared call within interval", fresh, on, snap(8, L""), false},
        {"interval exactly passed", old, on, snap(8, L"AA1A"), true},
        {"cleared call, interval passed", old, on, snap(8, L""), true},
        {"failed, same count within interval", failed, on, snap(7, L"AA1A"), false},
        {"failed, same count, interval passed", failedOld, on, snap(7, L"AA1A"), true},
        {"failed and disabled, interval passed", failedOld, off, snap(7, L"AA1A"), false},
        {"failed, new call within interval", failed, on, snap(8, L"BB2B"), true},
        {"new call within a second of the last post", recent, on, snap(8, L"BB2B"), false},
        {"new call a second after the last post", secondAgo, on, snap(8, L"BB2B"), true},
        {"repost set, nothing new, within its wait", minuteAgoLess, reposting, snap(7, L"AA1A"),
         false},
        {"repost set, nothing new, its wait passed", minuteAgo, reposting, snap(7, L"AA1A"), true},
        {"repost set but disabled, its wait passed", minuteAgo, repostingOff, snap(7, L"AA1A"),
         false},
        {"repost set, nothing ever arrived", minuteAgo, reposting, snap(0, L""), false},
        {"repost never, nothing new for an hour", hourAgo, on, snap(7, L"AA1A"), false},
        {"repost before a longer interval, same call", minuteAgo, repostingSlow, snap(8, L"AA1A"),
         true},
        {"repost after a failed post, its wait passed", failedMinuteAgo, repostingSlow,
         snap(7, L"AA1A"), true},
        {"repost of two minutes, one passed", minuteAgo, repostingTwo, snap(7, L"AA1A"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(targetIsDue(c.state, c.target, c.snapshot, now), c.due) << c.what;
    }
    TargetPostState almost = fresh;
    almost.lastPostTime = now - 30 * kSecond + 1;
    EXPECT_FALSE(targetIsDue(almost, on, snap(8, L"AA1A"), now));
}

// The wait after a pass ends when the first target with something to send becomes due: a
// change that came within a second of the last post goes out when the second is up.
TEST(PosterWait, UntilTheFirstTargetWithNewsIsDue) {
    const int64_t now = 10'000 * kSecond;
    const int64_t longest = kSecond / 5;
    auto state = [](double secondsAgo, uint64_t count, bool failed = false) {
        TargetPostState s;
        s.lastPostTime = now - static_cast<int64_t>(secondsAgo * kSecond);
        s.lastPostedCount = count;
        s.lastPostedCall = L"AA1A";
        s.lastPostFailed = failed;
        return s;
    };
    auto snap = [](uint64_t count, const wchar_t* call) {
        StatusCopy s;
        s.changeCount = count;
        s.record.call = call;
        return s;
    };
    const DashboardTarget every{true, L"u", L"i", L"k", 1};
    const DashboardTarget thirty{true, L"u", L"i", L"k", 30};
    const DashboardTarget off{false, L"u", L"i", L"k", 1};
    const DashboardTarget reposting{true, L"u", L"i", L"k", 30, 1};
    const struct {
        const char* what;
        TargetPostState first;
        TargetPostState second;
        DashboardTarget targets[2];
        StatusCopy snapshot;
        int64_t wait;
    } cases[] = {
        {"nothing new", state(0.1, 7), state(0.1, 7), {every, every}, snap(7, L"AA1A"), longest},
        {"nothing ever arrived", state(0.1, 0), state(0.1, 0), {every, every}, snap(0, L""), longest},
        {"news within the gap", state(0.9, 7), state(5, 8), {every, every}, snap(8, L"AA1A"),
         kSecond / 10},
        {"news, gap over", state(1.5, 7), state(5, 8), {every, off}, snap(8, L"AA1A"), 0},
        {"new call within a long interval", state(0.95, 7), state(0, 8), {thirty, off},
         snap(8, L"BB2B"), kSecond / 20},
        {"same call within a long interval", state(0.95, 7), state(0, 8), {thirty, off},
         snap(8, L"AA1A"), longest},
        {"same call, interval nearly over", state(29.9, 7), state(0, 8), {thirty, off},
         snap(8, L"AA1A"), kSecond / 10},
        {"disabled target with news", state(0.9, 7), state(0.95, 7), {off, every},
         snap(8, L"AA1A"), kSecond / 20},
        {"failed post is sent again", state(0.9, 7, true), state(0.9, 7), {every, off},
         snap(7, L"AA1A"), kSecond / 10},
        {"repost wait nearly over", state(59.95, 7), state(0.1, 7), {reposting, every},
         snap(7, L"AA1A"), kSecond / 20},
        {"repost wait far off", state(10, 7), state(0.1, 7), {reposting, every}, snap(7, L"AA1A"),
         longest},
    };
    for (const auto& c : cases) {
        const TargetPostState states[2] = {c.first, c.second};
        const DashboardTargets targets = {c.targets[0], c.targets[1]};
        const int64_t wait = nanosecondsUntilDue(states, targets, c.snapshot, now, longest);
        EXPECT_NEAR(static_cast<double>(wait), static_cast<double>(c.wait), 1e3) << c.what;
    }
}

TEST(Poster, NothingBeforeTheFirstChange) {
    PosterFixture f;
    f.wp.enabled = true;
    for (int i = 0; i < 10; ++i) {
        f.pass();
        f.advance(3600);
    }
    EXPECT_TRUE(f.posts.empty());
    EXPECT_TRUE(f.reports.empty());
}

TEST(Poster, FirstChangeIsPostedAtOnceToEveryEnabledTarget) {
    PosterFixture f;
    f.wp.enabled = true;
    f.wp.intervalSeconds = 3600;
    f.advance(1);
    f.setFreq(L"14.074");
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u);
    EXPECT_EQ(f.posts[0].target, 0);
    EXPECT_EQ(f.posts[0].id, L"cid");
    EXPECT_EQ(f.posts[0].key, L"ckey");
    EXPECT_EQ(f.posts[0].status.freq, L"14.074");
    EXPECT_EQ(f.posts[1].target, 1);
    EXPECT_EQ(f.posts[1].id, L"wid");
    EXPECT_EQ(f.posts[1].key, L"wkey");
    EXPECT_EQ(f.reports, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}}));
    // Unchanged data is never posted again.
    for (int i = 0; i < 20; ++i) {
        f.advance(3600);
        f.pass();
    }
    EXPECT_EQ(f.posts.size(), 2u);
}

TEST(Poster, ChangeEverySecondGivesOnePostPerInterval) {
    PosterFixture f;
    // 95 s of a new frequency every second, with a pass every 200 ms.
    for (int tick = 0; tick < 95 * 5; ++tick) {
        if (tick % 5 == 0) f.setFreq(std::to_wstring(14000 + tick / 5).c_str());
        f.pass();
        f.advance(0.2);
    }
    ASSERT_EQ(f.posts.size(), 4u);
    const int64_t start = f.posts[0].time;
    for (size_t i = 1; i < f.posts.size(); ++i) {
        const int64_t gap = f.posts[i].time - f.posts[i - 1].time;
        EXPECT_GE(gap, 30 * kSecond);
        EXPECT_LE(gap, 30 * kSecond + kSecond / 5);
    }
    EXPECT_EQ(f.posts[0].status.freq, L"14000");
    // The post 30 s later carries the newest state, not the one that was waiting first.
    EXPECT_EQ(f.posts[1].status.freq, L"14030");
    EXPECT_EQ(f.posts[1].time - start, 30 * kSecond);
}

TEST(Poster, NewCallIsPostedAtOnceSameCallWaits) {
    PosterFixture f;
    f.setFreq(L"14.000", L"AA1A");
    f.pass();
    ASSERT_EQ(f.posts.size(), 1u);
    f.advance(5);
    f.setFreq(L"14.001", L"AA1A");
    f.pass();
    EXPECT_EQ(f.posts.size(), 1u) << "same call within the interval";
    f.setFreq(L"14.002", L"BB2B");
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u) << "new call within the interval";
    EXPECT_EQ(f.posts[1].status.call, L"BB2B");
    EXPECT_EQ(f.posts[1].status.freq, L"14.002");
    // The call post restarts the interval.
    f.advance(29);
    f.setFreq(L"14.003", L"BB2B");
    f.pass();
    EXPECT_EQ(f.posts.size(), 2u);
    f.advance(1);
    f.pass();
    EXPECT_EQ(f.posts.size(), 3u);
}

TEST(Poster, ClearingTheCallDoesNotTrigger) {
    PosterFixture f;
    f.setFreq(L"14.000", L"AA1A");
    f.pass();
    f.advance(1);
    f.setFreq(L"14.000", L"");
    f.pass();
    EXPECT_EQ(f.posts.size(), 1u);
    f.advance(29);
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u);
    EXPECT_EQ(f.posts[1].status.call, L"");
    // After an empty call has been posted, the old call again counts as new.
    f.advance(1);
    f.setFreq(L"14.000", L"AA1A");
    f.pass();
    EXPECT_EQ(f.posts.size(), 3u);
}

TEST(Poster, DisabledTargetGetsNothingAndPostsWhenEnabledIfDue) {
    PosterFixture f;
    f.setFreq(L"14.000");
    f.pass();
    EXPECT_EQ(f.postsTo(1), 0);
    f.advance(10);
    f.wp.enabled = true;
    f.pass();
    EXPECT_EQ(f.postsTo(1), 1) << "its own last post is an hour back";
    EXPECT_EQ(f.postsTo(0), 1);
    // Disable again: new data reaches only the Corvanta target.
    f.wp.enabled = false;
    f.advance(40);
    f.setFreq(L"14.001");
    f.pass();
    EXPECT_EQ(f.postsTo(0), 2);
    EXPECT_EQ(f.postsTo(1), 1);
    // Its own last post was 40 s ago, so on enabling it gets the newest state at once.
    f.wp.enabled = true;
    f.pass();
    EXPECT_EQ(f.postsTo(1), 2);
    EXPECT_EQ(f.posts.back().status.freq, L"14.001");
}

TEST(Poster, EnabledTargetWithinItsIntervalWaits) {
    PosterFixture f;
    f.wp.enabled = true;
    f.setFreq(L"14.000");
    f.pass();
    f.wp.enabled = false;
    f.advance(5);
    f.setFreq(L"14.001");
    f.pass();
    f.wp.enabled = true;
    f.pass();
    EXPECT_EQ(f.postsTo(1), 1);
    f.advance(25);
    f.pass();
    EXPECT_EQ(f.postsTo(1), 2);
}

TEST(Poster, TwoTargetsAreIndependent) {
    PosterFixture f;
    f.wp.enabled = true;
    f.wp.intervalSeconds = 60;
    f.setFreq(L"14.000");
    f.pass();
    EXPECT_EQ(f.postsTo(0), 1);
    EXPECT_EQ(f.postsTo(1), 1);
    f.advance(1);
    f.setFreq(L"14.001");
    f.advance(30);
    f.pass();
    EXPECT_EQ(f.postsTo(0), 2);
    EXPECT_EQ(f.postsTo(1), 1);
    f.advance(30);
    f.pass();
    EXPECT_EQ(f.postsTo(0), 2) << "nothing new for the Corvanta target";
    EXPECT_EQ(f.postsTo(1), 2);
}

TEST(Poster, SlowFirstTargetDelaysTheSecondOnlyWithinItsPass) {
    PosterFixture f;
    f.wp.enabled = true;
    f.postDuration = 6 * kSecond;  // each attempt runs into the time limits
    f.postResult = false;
    f.setFreq(L"14.000");
    const int64_t passStart = f.now;
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u);
    EXPECT_EQ(f.posts[0].time, passStart);
    EXPECT_EQ(f.posts[1].time, passStart + 6 * kSecond);
    EXPECT_EQ(f.reports, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}}));
    // Each target's interval counts from the end of its own post.
    f.setFreq(L"14.001");
    f.now = passStart + 6 * kSecond + 30 * kSecond;
    f.postDuration = 0;
    f.pass();
    EXPECT_EQ(f.postsTo(0), 2);
    EXPECT_EQ(f.postsTo(1), 1) << "its last post ended 6 s later";
    f.advance(6);
    f.pass();
    EXPECT_EQ(f.postsTo(1), 2);
}

TEST(Poster, StopDuringAPostEndsThePassBeforeTheNextTarget) {
    // Each post ends by its own deadline; a stop that also waited for the other target's post
    // would wait for two of them.
    PosterFixture f;
    f.wp.enabled = true;
    f.setFreq(L"14.000");
    const auto post = f.ctx.post;
    f.ctx.post = [&f, post](PostTarget t, const StationRecord& s, const DashboardTarget& d) {
        f.running = false;  // Exit pressed while this post runs
        return post(t, s, d);
    };
    f.pass();
    EXPECT_EQ(f.postsTo(0), 1);
    EXPECT_EQ(f.postsTo(1), 0);
    // The post that was under way is still reported.
    EXPECT_EQ(f.reports, (std::vector<std::pair<int, bool>>{{0, true}}));
    // Without the stop, the same state reaches both.
    PosterFixture g;
    g.wp.enabled = true;
    g.setFreq(L"14.000");
    g.pass();
    EXPECT_EQ(g.postsTo(0), 1);
    EXPECT_EQ(g.postsTo(1), 1);
}

TEST(Poster, FailedPostStillCountsAndReportsFalse) {
    PosterFixture f;
    f.postResult = false;
    f.setFreq(L"14.000", L"AA1A");
    f.pass();
    ASSERT_EQ(f.reports, (std::vector<std::pair<int, bool>>{{0, false}}));
    // The failed post's call and time were recorded: the same call waits for the interval.
    f.advance(1);
    f.postResult = true;
    f.setFreq(L"14.001", L"AA1A");
    f.pass();
    EXPECT_EQ(f.posts.size(), 1u);
    f.advance(29);
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u);
    EXPECT_EQ(f.reports.back(), std::make_pair(0, true));
    // A failed post of unchanged data is sent once more when the interval has passed, and
    // only then.
    f.postResult = false;
    f.advance(1);
    f.setFreq(L"14.002", L"BB2B");
    f.pass();
    ASSERT_EQ(f.posts.size(), 3u);
    f.advance(600);
    f.pass();
    EXPECT_EQ(f.posts.size(), 4u);
    EXPECT_EQ(f.posts.back().status.freq, L"14.002");
    f.pass();
    EXPECT_EQ(f.posts.size(), 4u);
    EXPECT_EQ(f.reports.back(), std::make_pair(0, false));
}

TEST(Poster, FailureThenSilenceIsSentAgainOncePerIntervalUntilItSucceeds) {
    PosterFixture f;
    f.postResult = false;
    f.setFreq(L"14.000", L"AA1A");
    f.pass();
    ASSERT_EQ(f.posts.size(), 1u);
    // Passes every 200 ms for 95 s, no new datagram: one attempt per 30 s interval.
    for (int tick = 0; tick < 95 * 5; ++tick) {
        f.advance(0.2);
        if (tick == 50 * 5) f.postResult = true;  // the dashboard is back before the third try
        f.pass();
    }
    ASSERT_EQ(f.posts.size(), 3u);
    for (size_t i = 1; i < f.posts.size(); ++i) {
        EXPECT_EQ(f.posts[i].time - f.posts[i - 1].time, 30 * kSecond);
        EXPECT_EQ(f.posts[i].status.freq, L"14.000");
        EXPECT_EQ(f.posts[i].status.call, L"AA1A");
    }
    EXPECT_EQ(f.reports, (std::vector<std::pair<int, bool>>{{0, false}, {0, false}, {0, true}}));
}

// With a repost wait, an unchanged state goes out again once the wait has passed since the
// target's last post, and only that target's; a failed post restarts the wait as any post does.
TEST(Poster, UnchangedStateIsPostedAgainAfterTheRepostWait) {
    PosterFixture f;
    f.wp.enabled = true;
    f.corvanta.repostMinutes = 1;
    f.setFreq(L"14.074", L"AA1A");
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u);
    // Passes every 200 ms for 190 s with nothing new: Corvanta gets the state once a minute,
    // WP (no repost) nothing more.
    for (int tick = 0; tick < 190 * 5; ++tick) {
        f.advance(0.2);
        if (tick == 100 * 5) f.postResult = false;  // the second repost fails
        if (tick == 130 * 5) f.postResult = true;   // and its retry succeeds
        f.pass();
    }
    ASSERT_EQ(f.postsTo(1), 1);
    ASSERT_EQ(f.postsTo(0), 4);
    std::vector<PostRecord> cv;
    for (const PostRecord& p : f.posts) {
        if (p.target == 0) cv.push_back(p);
    }
    // The second repost failed: its retry comes one interval (30 s) after it, and the next
    // repost a minute after that retry.
    const int64_t gaps[] = {60 * kSecond, 60 * kSecond, 30 * kSecond};
    for (size_t i = 1; i < cv.size(); ++i) {
        EXPECT_EQ(cv[i].time - cv[i - 1].time, gaps[i - 1]) << i;
        EXPECT_EQ(cv[i].status.freq, L"14.074");
        EXPECT_EQ(cv[i].status.call, L"AA1A");
        EXPECT_EQ(cv[i].key, L"ckey");
    }
}

// A change resets the wait: the repost comes a minute after the change's post, not sooner.
TEST(Poster, RepostWaitRunsFromTheLastPostOfAChange) {
    PosterFixture f;
    f.corvanta.repostMinutes = 1;
    f.setFreq(L"14.074", L"AA1A");
    f.pass();
    f.advance(40);
    f.setFreq(L"14.075", L"AA1A");
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u);  // the interval (30 s) had passed
    f.advance(59.8);
    f.pass();
    EXPECT_EQ(f.posts.size(), 2u);
    f.advance(0.2);
    f.pass();
    ASSERT_EQ(f.posts.size(), 3u);
    EXPECT_EQ(f.posts.back().status.freq, L"14.075");
}

TEST(Poster, FailureThenNewStateCarriesTheNewest) {
    PosterFixture f;
    f.wp.enabled = true;
    f.postResult = false;
    f.setFreq(L"14.000", L"AA1A");
    f.pass();
    ASSERT_EQ(f.posts.size(), 2u);
    // A new call goes out at once, as after a success.
    f.advance(2);
    f.postResult = true;
    f.setFreq(L"14.001", L"BB2B");
    f.pass();
    ASSERT_EQ(f.posts.size(), 4u);
    EXPECT_EQ(f.posts[2].status.call, L"BB2B");
    EXPECT_EQ(f.posts[3].status.call, L"BB2B");
    // It succeeded, so nothing is sent again without news.
    f.advance(600);
    f.pass();
    EXPECT_EQ(f.posts.size(), 4u);
    // A failure followed by a new frequency, same call: the retry one interval later carries
    // the newest frequency.
    f.postResult = false;
    f.setFreq(L"14.002", L"BB2B");
    f.pass();
    ASSERT_EQ(f.posts.size(), 6u);
    f.postResult = true;
    f.advance(10);
    f.setFreq(L"14.003", L"BB2B");
    f.pass();
    EXPECT_EQ(f.posts.size(), 6u);
    f.advance(20);
    f.pass();
    ASSERT_EQ(f.posts.size(), 8u);
    EXPECT_EQ(f.posts[6].status.freq, L"14.003");
    EXPECT_EQ(f.postsTo(0), 4);
    EXPECT_EQ(f.postsTo(1), 4);
}

TEST(Poster, CallsInABurstArePostedAtMostOncePerSecond) {
    PosterFixture f;
    f.wp.enabled = true;
    const int64_t start = f.now;
    f.setFreq(L"14.000", L"AA1A");
    f.pass();
    f.advance(0.1);
    f.setFreq(L"14.000", L"BB2B");
    // Passes every 100 ms for 3 s.
    for (int tick = 0; tick < 30; ++tick) {
        f.pass();
        f.advance(0.1);
    }
    ASSERT_EQ(f.postsTo(0), 2);
    ASSERT_EQ(f.postsTo(1), 2);
    for (int target = 0; target < 2; ++target) {
        std::vector<PostRecord> mine;
        for (const PostRecord& p : f.posts)
            if (p.target == target) mine.push_back(p);
        EXPECT_EQ(mine[0].time, start);
        EXPECT_EQ(mine[0].status.call, L"AA1A");
        EXPECT_EQ(mine[1].time, start + kSecond);
        EXPECT_EQ(mine[1].status.call, L"BB2B");
    }
}

TEST(Poster, FloodOfNewCallsNeverPostsTwiceWithinASecond) {
    PosterFixture f;
    // A new call every 10 ms for 5 s, a pass after each.
    for (int i = 0; i < 500; ++i) {
        f.setFreq(L"14.000", (L"C" + std::to_wstring(i)).c_str());
        f.pass();
        f.advance(0.01);
    }
    ASSERT_EQ(f.posts.size(), 5u);
    for (size_t i = 1; i < f.posts.size(); ++i)
        EXPECT_GE(f.posts[i].time - f.posts[i - 1].time, kSecond);
    EXPECT_EQ(f.posts.back().status.call, L"C400");
}

TEST(Poster, ReportGetsTheTargetAndTheAttemptThePostReturned) {
    PosterFixture f;
    f.wp.enabled = true;
    PostAttempt refused;
    refused.sent = refused.replied = true;
    refused.httpStatus = 401;
    refused.milliseconds = 80;
    PostAttempt silent;
    silent.sent = true;
    silent.error = 12002;
    silent.failure = "code 12002: The operation timed out";
    silent.milliseconds = 2003;
    f.ctx.post = [&](PostTarget target, const StationRecord&, const DashboardTarget&) {
        return target == kPostCorvanta ? refused : silent;
    };
    std::vector<std::pair<PostTarget, PostAttempt>> seen;
    f.ctx.report = [&](PostTarget target, const PostAttempt& attempt) {
        seen.push_back({target, attempt});
    };
    f.setFreq(L"14.000");
    f.pass();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, kPostCorvanta);
    EXPECT_EQ(postAttemptLine("Corvanta dashboard", seen[0].second),
              "Corvanta dashboard post failed: HTTP 401 in 80 ms");
    EXPECT_EQ(seen[1].first, kPostWp);
    EXPECT_EQ(seen[1].second.error, 12002u);
    EXPECT_EQ(postAttemptLine("WP dashboard", seen[1].second),
              "WP dashboard post failed after 2003 ms: no reply (code 12002: The operation timed "
              "out)");
    // Both failed, so both are tried again one interval later.
    f.advance(30);
    f.pass();
    EXPECT_EQ(seen.size(), 4u);
}

TEST(Poster, PostsWithTheCopyItWasHandedLast) {
    PosterFixture f;
    f.wp.enabled = true;
    f.handOverTargets();
    // Changes the caller makes afterwards reach the Poster only with the next hand-over.
    f.wp.id = L"changed";
    f.wp.apiKey = L"changed key";
    f.corvanta.enabled = false;
    f.setFreq(L"14.000");
    posterPass(f.ctx, f.states);
    ASSERT_EQ(f.posts.size(), 2u);
    EXPECT_EQ(f.posts[1].id, L"wid");
    EXPECT_EQ(f.posts[1].key, L"wkey");
    f.advance(1);
    f.setFreq(L"14.001", L"AA1A");
    f.pass();
    ASSERT_EQ(f.posts.size(), 3u);
    EXPECT_EQ(f.posts[2].target, 1);
    EXPECT_EQ(f.posts[2].id, L"changed");
    EXPECT_EQ(f.posts[2].key, L"changed key");
}

// The run loop's own deadline is stretched to a minute here, so that only a wake can make a
// pass within the generous time-outs below: a loop that ignored the wake would post after a
// minute, and one that ignored the notified stop would end after a minute.
constexpr int64_t kLongWaitMilliseconds = 60'000;
constexpr auto kGenerous = std::chrono::seconds(30);

TEST(Poster, RunLoopPostsOnWakeAndStopsPromptly) {
    PosterFixture f;
    f.ctx.clock = steadyNowNanoseconds;
    f.ctx.waitMilliseconds = kLongWaitMilliseconds;
    std::mutex postMutex;
    std::condition_variable postedCondition;
    int posted = 0;
    f.ctx.post = [&](PostTarget, const StationRecord&, const DashboardTarget&) {
        std::lock_guard<std::mutex> lock(postMutex);
        ++posted;
        postedCondition.notify_all();
        return attemptWith(true);
    };
    f.ctx.report = nullptr;
    f.corvanta.intervalSeconds = 3600;
    f.handOverTargets();
    std::thread poster([&] { runPoster(f.ctx); });

    auto wake = [&] { notifyPoster(f.poster); };
    auto waitForPosts = [&](int count) {
        std::unique_lock<std::mutex> lock(postMutex);
        return postedCondition.wait_for(lock, kGenerous, [&] { return posted >= count; });
    };

    f.status.onChanged = wake;
    f.setFreq(L"14.000", L"AA1A");
    EXPECT_TRUE(waitForPosts(1));
    // A new call is due only a second after the last post.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    f.setFreq(L"14.001", L"BB2B");
    EXPECT_TRUE(waitForPosts(2));

    const auto stopAt = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(f.poster.mutex);
        f.running = false;
    }
    f.poster.condition.notify_all();
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, kGenerous);
    std::lock_guard<std::mutex> lock(postMutex);
    EXPECT_EQ(posted, 2);
    EXPECT_FALSE(f.poster.wake);
}

// A change that comes too soon after a post is sent when the one-second gap ends, not at the
// next pass of the longest wait (here a minute, so that only the gap's end can explain it).
TEST(Poster, RunLoopSendsAChangeHeldByTheGapWhenTheGapEnds) {
    PosterFixture f;
    f.ctx.clock = steadyNowNanoseconds;
    f.status.clock = steadyNowNanoseconds;
    f.ctx.waitMilliseconds = kLongWaitMilliseconds;
    std::mutex postMutex;
    std::condition_variable postedCondition;
    std::vector<int64_t> postedAt;
    f.ctx.post = [&](PostTarget, const StationRecord&, const DashboardTarget&) {
        std::lock_guard<std::mutex> lock(postMutex);
        postedAt.push_back(steadyNowNanoseconds());
        postedCondition.notify_all();
        return attemptWith(true);
    };
    f.ctx.report = nullptr;
    f.corvanta.intervalSeconds = 1;
    f.handOverTargets();
    f.status.onChanged = [&] { notifyPoster(f.poster); };
    std::thread poster([&] { runPoster(f.ctx); });
    auto waitForPosts = [&](size_t count) {
        std::unique_lock<std::mutex> lock(postMutex);
        return postedCondition.wait_for(lock, kGenerous, [&] { return postedAt.size() >= count; });
    };

    f.setFreq(L"14.000");
    EXPECT_TRUE(waitForPosts(1));
    // At once after the post, well inside its second: held, then sent as the second ends.
    f.setFreq(L"14.001");
    EXPECT_TRUE(waitForPosts(2));
    {
        std::lock_guard<std::mutex> lock(f.poster.mutex);
        f.running = false;
    }
    f.poster.condition.notify_all();
    poster.join();
    std::lock_guard<std::mutex> lock(postMutex);
    ASSERT_EQ(postedAt.size(), 2u);
    EXPECT_GE(postedAt[1] - postedAt[0], kSecond - kSecond / 100);
    EXPECT_EQ(f.posts.size(), 0u);
}

TEST(Poster, HandOverWakesTheRunLoopForATargetJustEnabled) {
    PosterFixture f;
    f.ctx.clock = steadyNowNanoseconds;
    f.ctx.waitMilliseconds = kLongWaitMilliseconds;
    std::mutex postMutex;
    std::condition_variable postedCondition;
    std::vector<PostTarget> posted;
    f.ctx.post = [&](PostTarget target, const StationRecord&, const DashboardTarget&) {
        std::lock_guard<std::mutex> lock(postMutex);
        posted.push_back(target);
        postedCondition.notify_all();
        return attemptWith(true);
    };
    f.ctx.report = nullptr;
    f.status.onChanged = [&] { notifyPoster(f.poster); };
    f.handOverTargets();
    std::thread poster([&] { runPoster(f.ctx); });
    auto waitForPosts = [&](size_t count) {
        std::unique_lock<std::mutex> lock(postMutex);
        return postedCondition.wait_for(lock, kGenerous, [&] { return posted.size() >= count; });
    };
    f.setFreq(L"14.000");
    EXPECT_TRUE(waitForPosts(1));
    // A save that enables the WP target: the hand-over alone brings its first post.
    f.wp.enabled = true;
    f.handOverTargets();
    EXPECT_TRUE(waitForPosts(2));
    f.running = false;
    notifyPoster(f.poster);
    poster.join();
    std::lock_guard<std::mutex> lock(postMutex);
    EXPECT_EQ(posted, (std::vector<PostTarget>{kPostCorvanta, kPostWp}));
}

TEST(Poster, RunLoopNoticesStopWithoutNotify) {
    PosterFixture f;
    f.ctx.clock = steadyNowNanoseconds;
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    std::thread poster([&] {
        runPoster(f.ctx);
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneCondition.notify_all();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    f.running = false;  // no notify: the 200 ms deadline must notice it
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        ended = doneCondition.wait_for(lock, kGenerous, [&] { return done; });
    }
    if (!ended) f.poster.condition.notify_all();  // so that a failing loop can still be joined
    poster.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(f.posts.empty());
}

}  // namespace
