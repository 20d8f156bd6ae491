// OmniRig's follow where no OmniRig is installed (the test prefix has none): it says so without
// starting anything, a run that must not start OmniRig does not even try, a stop set before the
// follow ends it at once, and a follow that comes while the one before is still letting go of
// COM waits for it rather than failing. The COM side against a registered OmniRig is the
// end-to-end tests'.
#include "sources/rig/omnirig/omnirig_exchange_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Followed {
    RigSetUpEnd end = RigSetUpEnd::kFailed;
    std::string why;
    std::vector<std::string> told;
    double seconds = 0;
};

Followed followOmnirig(bool mayStartProgram, bool stopFirst) {
    const HANDLE stop = CreateEventW(nullptr, TRUE, stopFirst, nullptr);
    RigLink link;
    link.channel.stop = stop;
    link.rig = 2;
    link.intervalMs = 1000;
    link.mayStartProgram = mayStartProgram;
    Followed f;
    RigFollower follower;
    follower.connected = [&](const RigSession&) { f.told.push_back("connected"); };
    follower.changed = [&](const RigReading&) { f.told.push_back("changed"); };
    follower.answered = [&] { f.told.push_back("answered"); };
    const ULONGLONG start = GetTickCount64();
    kOmnirigSteps.follow(link, follower, f.end, f.why);
    f.seconds = (GetTickCount64() - start) / 1000.0;
    CloseHandle(stop);
    return f;
}

TEST(OmnirigExchange, ReachedOnThisMachineByItsOwnFollow) {
    EXPECT_EQ(kOmnirigSteps.reach, RigReach::kLocal);
    EXPECT_NE(kOmnirigSteps.follow, nullptr);
    EXPECT_EQ(kOmnirigSteps.setUp, nullptr);
    EXPECT_EQ(kOmnirigSteps.poll, nullptr);
}

TEST(OmnirigExchange, NotInstalledIsSaidAndNothingIsFollowed) {
    const Followed f = followOmnirig(true, false);
    EXPECT_EQ(static_cast<int>(f.end), static_cast<int>(RigSetUpEnd::kNotInstalled)) << f.why;
    EXPECT_EQ(f.why, "its COM class is not registered on this PC");
    EXPECT_TRUE(f.told.empty());
    EXPECT_LT(f.seconds, kOmnirigAnswerMilliseconds / 1000.0);
}

TEST(OmnirigExchange, AfterOmnirigClosedNoProcessMeansNoStart) {
    const Followed f = followOmnirig(false, false);
    EXPECT_EQ(static_cast<int>(f.end), static_cast<int>(RigSetUpEnd::kProgramClosed)) << f.why;
    EXPECT_EQ(f.why, "no OmniRig process is running");
    EXPECT_TRUE(f.told.empty());
}

TEST(OmnirigExchange, AStopEndsTheFollowAtOnce) {
    const Followed f = followOmnirig(true, true);
    EXPECT_EQ(f.why, "stopped");
    EXPECT_TRUE(f.told.empty());
    EXPECT_LT(f.seconds, 2.0);
}

// A Save or a wake starts the next follow the moment the last one returns, while its COM thread
// is still letting go of COM: the new follow waits for it and then runs, never failing as busy.
TEST(OmnirigExchange, AFollowRightAfterAnotherWaitsForItsThread) {
    for (int i = 0; i < 10; ++i) {
        const Followed stopped = followOmnirig(true, true);
        ASSERT_EQ(stopped.why, "stopped");
        const Followed next = followOmnirig(true, false);
        ASSERT_EQ(next.why, "its COM class is not registered on this PC") << "follow " << i;
        EXPECT_EQ(static_cast<int>(next.end), static_cast<int>(RigSetUpEnd::kNotInstalled));
    }
}

}  // namespace
