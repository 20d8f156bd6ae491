/*
 * Feeds sequences of power events through powerStepFor, one event at a time, and compares the step
 * returned for each with a table. The PowerWatch passed along carries the memory between calls, so
 * the order of events decides the result: the first resume of either kind gives kResumed, and
 * later ones give kNone until another suspend.
 */
#include "system/power_resume.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Events go in and steps come out: kSuspend is an input, kSuspended an expected result.
constexpr PowerEvent kSuspend = PowerEvent::kSuspend;
constexpr PowerEvent kAuto = PowerEvent::kResumeAutomatic;
constexpr PowerEvent kUser = PowerEvent::kResumeSuspend;
constexpr PowerStep kNone = PowerStep::kNone;
constexpr PowerStep kSuspended = PowerStep::kSuspended;
constexpr PowerStep kResumed = PowerStep::kResumed;

struct SequenceCase {
    const char* name;
    std::vector<PowerEvent> events;
    std::vector<PowerStep> steps;  // one per event, from a watch as the window begins with
};

TEST(PowerResume, EachWakeStartsTheSourcesAfreshOnce) {
    // A repeated suspend is not swallowed as a repeated resume is: suspend, suspend, automatic
    // resume gives kSuspended, kSuspended, kResumed.
    const SequenceCase cases[] = {
        {"a wake with both resume events", {kSuspend, kAuto, kUser}, {kSuspended, kResumed, kNone}},
        {"a wake nobody saw", {kSuspend, kAuto}, {kSuspended, kResumed}},
        {"the user's resume alone", {kSuspend, kUser}, {kSuspended, kResumed}},
        {"the two resume events the other way round", {kSuspend, kUser, kAuto},
         {kSuspended, kResumed, kNone}},
        {"a resume whose suspend came before the window", {kAuto, kUser}, {kResumed, kNone}},
        {"a repeated resume event", {kSuspend, kAuto, kAuto, kUser},
         {kSuspended, kResumed, kNone, kNone}},
        {"two wakes in a row", {kSuspend, kAuto, kUser, kSuspend, kAuto, kUser},
         {kSuspended, kResumed, kNone, kSuspended, kResumed, kNone}},
        {"two suspends before one wake", {kSuspend, kSuspend, kAuto, kUser},
         {kSuspended, kSuspended, kResumed, kNone}},
        {"a resume after a wake, then a sleep", {kAuto, kAuto, kSuspend, kUser},
         {kResumed, kNone, kSuspended, kResumed}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop indexes steps by event number, so a shorter list must stop the test here,
        // before a read past its end.
        ASSERT_EQ(c.events.size(), c.steps.size());
        // Each case needs a new watch: the fourth ends already resumed, and the fifth expects
        // kResumed from its very first event.
        PowerWatch watch;
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(powerStepFor(watch, c.events[i]), c.steps[i]) << "event " << i;
    }
}

}  // namespace
