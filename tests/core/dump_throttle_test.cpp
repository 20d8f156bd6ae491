// The dump file's write rule: at most one write per interval, the newest datagram never held
// longer than one interval, nothing written when nothing is new.
#include "sources/dump_throttle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A stream of datagram arrivals (milliseconds) run through the rule the way the receiver does:
// after each arrival it writes what is due, and while something is pending it wakes when the
// rule says so. Gives the write times.
std::vector<int64_t> writesFor(const std::vector<int64_t>& arrivals, int64_t until) {
    DumpThrottle throttle;
    std::vector<int64_t> writes;
    size_t next = 0;
    int64_t now = 0;
    while (now <= until) {
        while (next < arrivals.size() && arrivals[next] == now) {
            noteDumpPending(throttle);
            ++next;
        }
        if (takeDumpDue(throttle, now)) writes.push_back(now);
        const int64_t wait = dumpWaitMilliseconds(throttle, now);
        const int64_t nextArrival = next < arrivals.size() ? arrivals[next] : until + 1;
        now = wait < 0 ? nextArrival : (now + wait < nextArrival ? now + wait : nextArrival);
    }
    return writes;
}

struct StreamCase {
    const char* name;
    std::vector<int64_t> arrivals;
    std::vector<int64_t> writes;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class DumpThrottleStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DumpThrottleStream, WritesAtMostOncePerIntervalAndNeverHoldsTheNewest) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(writesFor(c.arrivals, 1000), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DumpThrottleStream,
    ::testing::Values(
        StreamCase{"nothing", {}, {}},
        StreamCase{"first datagram at once", {7}, {7}},
        StreamCase{"quiet datagrams each at once", {0, 60, 200}, {0, 60, 200}},
        // A burst: the first at once, the rest folded into one write when the interval is up.
        StreamCase{"burst", {0, 1, 2, 3, 40}, {0, 50}},
        // A flood every millisecond for 120 ms: one write per interval and one for the last.
        StreamCase{"flood", [] {
                       std::vector<int64_t> v;
                       for (int64_t t = 10; t < 130; ++t) v.push_back(t);
                       return v;
                   }(),
                   {10, 60, 110, 160}},
        StreamCase{"second one just inside the interval", {0, 49}, {0, 50}},
        StreamCase{"second one just past the interval", {0, 50}, {0, 50}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(DumpThrottle, NothingPendingMeansNoWriteAndNoTimeLimit) {
    DumpThrottle throttle;
    EXPECT_EQ(dumpWaitMilliseconds(throttle, 0), -1);
    EXPECT_FALSE(takeDumpDue(throttle, 0));
    noteDumpPending(throttle);
    EXPECT_TRUE(takeDumpDue(throttle, 5));
    EXPECT_EQ(dumpWaitMilliseconds(throttle, 6), -1);
    EXPECT_FALSE(takeDumpDue(throttle, 500));
}

TEST(DumpThrottle, PendingWaitsOnlyForTheRestOfTheInterval) {
    DumpThrottle throttle;
    noteDumpPending(throttle);
    ASSERT_TRUE(takeDumpDue(throttle, 1000));
    noteDumpPending(throttle);
    EXPECT_EQ(dumpWaitMilliseconds(throttle, 1010), 40);
    EXPECT_FALSE(takeDumpDue(throttle, 1049));
    EXPECT_EQ(dumpWaitMilliseconds(throttle, 1049), 1);
    EXPECT_TRUE(takeDumpDue(throttle, 1050));
    // A clock that went back never holds the datagram.
    noteDumpPending(throttle);
    EXPECT_EQ(dumpWaitMilliseconds(throttle, 900), 0);
}

TEST(DumpThrottle, AtTheEndWhateverIsPendingIsWrittenAtOnce) {
    DumpThrottle throttle;
    EXPECT_FALSE(takeDumpPending(throttle, 0));
    noteDumpPending(throttle);
    ASSERT_TRUE(takeDumpDue(throttle, 100));
    noteDumpPending(throttle);
    EXPECT_FALSE(takeDumpDue(throttle, 101));
    EXPECT_TRUE(takeDumpPending(throttle, 101));
    EXPECT_FALSE(takeDumpPending(throttle, 102));
}

}  // namespace
