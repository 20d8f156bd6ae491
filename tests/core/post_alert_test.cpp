/*
 * Checks when a series of post results leads to a balloon. takePostResult updates a PostAlertState
 * with each result and returns the balloon due at that moment, so the results must be passed in
 * order and with the same state. The third failure in a row gives kFailing, later failures of that
 * run give nothing, and the success that ends it gives kRecovered.
 */
#include "ui/post_alert.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One post's result as the window takes it, and the balloon it expects then.
struct Step {
    bool succeeded;
    // Whether balloons are switched on at this result. Failures are counted even while it is
    // false, which is why a run can be told at once when it turns true.
    bool notify;
    PostAlert alert;
};

// The steps share one state, so the same input can expect different alerts: a failure gives kNone
// twice and kFailing the third time.
struct AlertCase {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside AlertCase;
// without it the raw bytes of the struct would be printed.
void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.name; }

constexpr PostAlert kNone = PostAlert::kNone;
constexpr PostAlert kFailing = PostAlert::kFailing;
constexpr PostAlert kRecovered = PostAlert::kRecovered;

class PostAlerts : public ::testing::TestWithParam<AlertCase> {};

TEST_P(PostAlerts, OneBalloonForARunOfFailuresAndOneForItsEnd) {
    // A new state for each case, so no run of failures carries over into the next.
    PostAlertState state;
    // Counts from 0, so "at result 2" means the third step.
    int n = 0;
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(takePostResult(state, step.succeeded, step.notify), step.alert)
            << "at result " << n;
        ++n;
    }
}

// A run of two failures is never told, so the success after it has no recovery to tell either. The
// case names become parts of test names and must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostAlerts,
    ::testing::Values(
        AlertCase{"three_failures_then_success",
                  {{false, true, kNone}, {false, true, kNone}, {false, true, kFailing},
                   {false, true, kNone}, {false, true, kNone}, {true, true, kRecovered},
                   {true, true, kNone}}},
        AlertCase{"two_failures_are_not_told",
                  {{false, true, kNone}, {false, true, kNone}, {true, true, kNone},
                   {false, true, kNone}, {false, true, kNone}, {true, true, kNone}}},
        AlertCase{"a_success_starts_the_count_again",
                  {{false, true, kNone}, {false, true, kNone}, {true, true, kNone},
                   {false, true, kNone}, {false, true, kNone}, {false, true, kFailing}}},
        AlertCase{"a_second_run_is_told_again",
                  {{false, true, kNone}, {false, true, kNone}, {false, true, kFailing},
                   {true, true, kRecovered}, {false, true, kNone}, {false, true, kNone},
                   {false, true, kFailing}, {true, true, kRecovered}}},
        AlertCase{"notify_off_tells_nothing",
                  {{false, false, kNone}, {false, false, kNone}, {false, false, kNone},
                   {false, false, kNone}, {true, false, kNone}, {true, false, kNone}}},
        // Switched on in the middle of a run: told at its next failure, and its end after.
        AlertCase{"notify_on_during_a_run",
                  {{false, false, kNone}, {false, false, kNone}, {false, false, kNone},
                   {false, false, kNone}, {false, true, kFailing}, {true, true, kRecovered}}},
        // Switched off after the failing balloon: the recovery is not told, nor remembered.
        AlertCase{"notify_off_before_the_recovery",
                  {{false, true, kNone}, {false, true, kNone}, {false, true, kFailing},
                   {true, false, kNone}, {true, true, kNone}}}),
    [](const ::testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });

// Days of failures: no count wraps round to tell the run again.
TEST(PostAlerts, AThousandFailuresGiveOneBalloon) {
    PostAlertState state;
    int failing = 0;
    // A count kept in 8 bits would be back at 3 with failure 259, well within this loop.
    for (int i = 0; i < 1000; ++i)
        if (takePostResult(state, false, true) == PostAlert::kFailing) ++failing;
    EXPECT_EQ(failing, 1);
    // After all these failures the run is still remembered as told, so its end is announced.
    EXPECT_EQ(takePostResult(state, true, true), PostAlert::kRecovered);
}

}  // namespace
