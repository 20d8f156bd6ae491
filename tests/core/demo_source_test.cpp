#include "sources/demo/demo_source.h"
#include "tests/support/status_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct RowCase {
    const wchar_t* freq;
    const wchar_t* band;
    const wchar_t* mode;
    const wchar_t* opStatus;
};

const RowCase kRows[] = {
    {L"14.074", L"20m", L"FT8", L"Is calling"},  {L"7.130", L"40m", L"SSB", L"Is searching"},
    {L"21.025", L"15m", L"CW", L"Is calling"},   {L"3.573", L"80m", L"FT8", L"Is searching"},
    {L"28.480", L"10m", L"SSB", L"Is calling"},  {L"50.313", L"6m", L"FT8", L"Is searching"},
    {L"144.174", L"2m", L"FT8", L"Is calling"},
};

TEST(DemoSource, TableRowsAndFixedValues) {
    for (uint64_t row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        StationRecord expected;
        expected.freq = kRows[row].freq;
        expected.band = kRows[row].band;
        expected.mode = kRows[row].mode;
        expected.op_status = kRows[row].opStatus;
        expected.mycall = L"QX7KB";
        expected.opcall = L"TEST";
        expected.radio = L"Test N1MM";
        expected.app = L"N1MM";
        expected.call = L"DL1ABC";
        expected.contestname = L"CQ WW DX";
        expected.radios = 1;
        EXPECT_EQ(demoRecord(row), expected);
        EXPECT_EQ(demoRecord(row + 7), expected);
        EXPECT_EQ(demoRecord(row + 7 * 1000), expected);
    }
}

// Collects every record the loop writes, taking the copy outside the status lock the way the
// window does when it is told about a change.
// Its stop works like a worker's: a wait for it ends at once when it comes.
struct Recorder {
    StatusStore state;
    std::mutex mutex;
    bool stopped = false;
    std::condition_variable changed;
    std::vector<StationRecord> records;
    std::vector<uint64_t> counts;
    size_t stopAfter = 0;

    Recorder() {
        state.onChanged = [this] {
            StatusCopy snap = copyStatus(state);
            std::lock_guard<std::mutex> lock(mutex);
            records.push_back(snap.record);
            counts.push_back(snap.changeCount);
            if (stopAfter != 0 && records.size() >= stopAfter) stopped = true;
            changed.notify_all();
        };
    }
    StopWait stopWait() {
        return [this](std::chrono::milliseconds limit) {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, limit, [&] { return stopped; });
        };
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    bool waitForRecords(size_t n, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return records.size() >= n; });
    }
};

TEST(DemoSource, EighthRecordRepeatsTheFirst) {
    Recorder r;
    r.stopAfter = 8;
    runDemoSource(r.state, r.stopWait(), std::chrono::milliseconds(0));
    ASSERT_EQ(r.records.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.records[i], demoRecord(i));
        EXPECT_EQ(r.counts[i], i + 1);
    }
    EXPECT_EQ(r.records[7], r.records[0]);
    EXPECT_NE(r.records[1], r.records[0]);
}

TEST(DemoSource, StopBeforeTheStartWritesNothing) {
    Recorder r;
    r.stop();
    runDemoSource(r.state, r.stopWait());
    EXPECT_TRUE(r.records.empty());
    EXPECT_EQ(copyStatus(r.state).changeCount, 0u);
}

TEST(DemoSource, LeavesRadioTableAndLastCallAlone) {
    Recorder r;
    applyRadioUpdate(r.state, 1, demoRecord(3), true);
    r.records.clear();
    r.stopAfter = 2;
    runDemoSource(r.state, r.stopWait(), std::chrono::milliseconds(0));
    EXPECT_EQ(heardRadioNumbers(r.state).size(), 1u);
    std::lock_guard<std::mutex> lock(r.state.statusMutex);
    EXPECT_EQ(r.state.lastCall, L"DL1ABC");
    EXPECT_EQ(r.state.live, demoRecord(1));
}

// A cycle of 30 s, so that the generous time-outs below (well under a cycle, well over what a
// busy machine needs) still tell a first record made at once from one made after a cycle, and
// a stop that ends the wait at once from one noticed at the cycle's end.
TEST(DemoSource, FirstRecordAtOnceAndStopEndsTheWaitAtOnce) {
    constexpr auto kCycle = std::chrono::seconds(30);
    constexpr auto kGenerous = std::chrono::seconds(12);
    Recorder r;
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    std::thread worker([&] {
        runDemoSource(r.state, r.stopWait(), kCycle);
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneCondition.notify_all();
    });
    const bool first = r.waitForRecords(1, kGenerous);
    r.stop();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        ended = doneCondition.wait_for(lock, kGenerous, [&] { return done; });
    }
    worker.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(ended);
    std::lock_guard<std::mutex> lock(r.mutex);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0], demoRecord(0));
}

}  // namespace
