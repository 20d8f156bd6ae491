// Every writer of the station status, a snapshot reader, a settings writer and the Poster at
// once, for about a second (longer where the machine is slow to give each its share). Run
// under ThreadSanitizer by the test command: a missing lock shows as a reported race even when
// no torn record happens to be seen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "posting/poster.h"
#include "settings/settings.h"
#include "status/station_status.h"
#include "tests/support/status_steps.h"

namespace {

constexpr auto kRunTime = std::chrono::milliseconds(1000);
// A loaded machine under ThreadSanitizer may give the reader and the Poster few turns in that
// second; they then go on until each has done its share (a bound, not a measure of speed).
constexpr auto kLongestRunTime = std::chrono::seconds(120);

// A radio record whose own fields all carry one tag, with the call and contest name carrying
// another, so that a snapshot mixed from two writes cannot pass for a whole one.
StationRecord taggedRecord(const std::wstring& tag, const std::wstring& callTag) {
    StationRecord s;
    s.freq = s.band = s.mode = s.opcall = s.radio = s.op_status = s.locator = s.location = tag;
    s.call = s.contestname = callTag;
    return s;
}

// What a whole record looks like whichever operation wrote it last.
::testing::AssertionResult isWhole(const StationRecord& s) {
    const std::wstring* first[] = {&s.band, &s.mode, &s.opcall, &s.radio, &s.op_status,
                                   &s.locator, &s.location};
    for (const std::wstring* field : first) {
        if (*field != s.freq) return ::testing::AssertionFailure() << "radio fields mixed";
    }
    if (s.call != s.contestname) return ::testing::AssertionFailure() << "call and contest mixed";
    const std::wstring* second[] = {&s.band2, &s.mode2, &s.radio2, &s.op_status2};
    for (const std::wstring* field : second) {
        if (*field != s.freq2) return ::testing::AssertionFailure() << "second radio mixed";
    }
    if (s.radios != (s.freq2.empty() ? 1 : 2)) return ::testing::AssertionFailure() << "radios";
    return ::testing::AssertionSuccess();
}

TEST(StatusConcurrency, WritersReaderSettingsAndPosterTogether) {
    StatusStore status;
    PosterState posterState;
    std::atomic<bool> posterRunning{true};
    std::atomic<bool> writing{true};
    DashboardTargets targets = {
        DashboardTarget{true, L"https://corvanta.example", L"id0", L"id0", 1},
        DashboardTarget{true, L"https://wp.example", L"id0", L"id0", 1}};
    updatePosterTargets(posterState, targets);

    // Every call moves the fake clock on by a second, so both targets are due at every pass.
    std::atomic<int64_t> now{1'000'000'000'000};
    auto tick = [&now] { return now.fetch_add(1'000'000'000) + 1'000'000'000; };
    status.clock = tick;
    status.onChanged = [&] { notifyPoster(posterState); };

    std::atomic<int> posts{0};
    std::atomic<int> badPosts{0};
    PosterContext ctx;
    ctx.status = &status;
    ctx.state = &posterState;
    ctx.running = &posterRunning;
    ctx.clock = tick;
    ctx.post = [&](PostTarget, const StationRecord& s, const DashboardTarget& target) {
        // The settings writer always changes the id and the key together.
        if (!isWhole(s) || target.id != target.apiKey) ++badPosts;
        ++posts;
        PostAttempt attempt;
        attempt.sent = attempt.replied = true;
        attempt.httpStatus = 200;
        return attempt;
    };
    std::thread poster([&ctx] { runPoster(ctx); });

    std::vector<std::thread> writers;
    writers.emplace_back([&] {  // radio 1, as the logger datagrams write it
        for (int i = 0; writing.load(); ++i) {
            const std::wstring tag = L"r1-" + std::to_wstring(i);
            applyRadioUpdate(status, 1, taggedRecord(tag, tag), true);
        }
    });
    writers.emplace_back([&] {  // radio 2: its fields land in the second-radio columns
        for (int i = 0; writing.load(); ++i) {
            const std::wstring tag = L"r2-" + std::to_wstring(i);
            applyRadioUpdate(status, 2, taggedRecord(tag, L""), false);
        }
    });
    writers.emplace_back([&] {  // logged contacts
        for (int i = 0; writing.load(); ++i) {
            const std::wstring tag = L"c-" + std::to_wstring(i);
            applyContactUpdate(status, tag, tag, L"");
        }
    });
    writers.emplace_back([&] {  // rig control and the demo source replace the whole record
        for (int i = 0; writing.load(); ++i) {
            const std::wstring tag = L"x-" + std::to_wstring(i);
            replaceStatus(status, taggedRecord(tag, tag));
        }
    });
    writers.emplace_back([&] {  // WSJT-X, writing only the fields it names
        uint32_t fields = 0;
        for (const auto field : {&StationRecord::freq, &StationRecord::band, &StationRecord::mode,
                                 &StationRecord::opcall, &StationRecord::radio,
                                 &StationRecord::op_status, &StationRecord::locator,
                                 &StationRecord::location, &StationRecord::call,
                                 &StationRecord::contestname})
            fields |= statusFieldBit(field);
        for (int i = 0; writing.load(); ++i) {
            const std::wstring tag = L"w-" + std::to_wstring(i);
            storeFieldWrites(status, taggedRecord(tag, tag), fields);
            notifyStatusChanged(status);
        }
    });
    writers.emplace_back([&] {  // the settings form saving new ids and keys
        for (int i = 0; writing.load(); ++i) {
            const std::wstring id = L"id" + std::to_wstring(i);
            DashboardTarget& target = targets[i % 2 ? kPostWp : kPostCorvanta];
            target.id = id;
            target.apiKey = id;
            target.intervalSeconds = 1 + i % 2;
            updatePosterTargets(posterState, targets);
        }
    });

    uint64_t firstCount = copyStatus(status).changeCount;
    uint64_t lastCount = firstCount;
    int snapshots = 0;
    int torn = 0;
    int backwards = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto enough = [&] {
        const auto ran = std::chrono::steady_clock::now() - started;
        if (ran < kRunTime) return false;
        const bool shareDone = snapshots > 100 && posts.load() > 2 && lastCount > firstCount;
        return shareDone || ran >= kLongestRunTime;
    };
    while (!enough()) {
        const StatusCopy snap = copyStatus(status);
        if (snap.changeCount < lastCount) ++backwards;
        if (snap.changeCount > 0 && !isWhole(snap.record)) ++torn;
        lastCount = snap.changeCount;
        ++snapshots;
    }

    writing.store(false);
    for (std::thread& t : writers) t.join();
    // The stop as the program does it: clear the flag, wake the wait, join.
    const auto stopping = std::chrono::steady_clock::now();
    posterRunning.store(false);
    notifyPoster(posterState);
    poster.join();
    const auto stopTime = std::chrono::steady_clock::now() - stopping;

    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(badPosts.load(), 0);
    EXPECT_GT(snapshots, 100);
    EXPECT_GT(posts.load(), 2);
    EXPECT_GT(lastCount, firstCount) << "the writers ran while the reader read";
    EXPECT_LT(stopTime, std::chrono::milliseconds(kPosterWaitMilliseconds * 5));
}

}  // namespace
