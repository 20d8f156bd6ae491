/*
 * Checks the texts of the tray icon: the cut of UTF-16 text to a number of units, the tooltip made
 * from a station record and the state of each dashboard, and the balloons for posting that fails
 * or works again. The first two run as tables, one test per row, and compare whole strings, so
 * line breaks and separators count too. Length is counted in UTF-16 units, where some characters
 * take two, which is why the cuts are tried around such a pair.
 */
#include "ui/tray_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// U+1F4E1 (satellite antenna) as its two UTF-16 units.
const std::wstring kPair = L"\xD83D\xDCE1";

// One cut: the text, the most units it may keep, and what must be left. The name becomes part of
// the test's name, so it has to be unique in its table and hold only letters, digits and
// underscores.
struct FitCase {
    const char* name;
    std::wstring text;
    size_t units;
    std::wstring fitted;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as FitCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitUtf16 : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitUtf16, CutsAtTheLimitButNeverInsideAPair) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fitUtf16(c.text, c.units), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitUtf16,
    ::testing::Values(
        FitCase{"short_stays", L"Vantrel", 127, L"Vantrel"},
        FitCase{"exactly_the_limit", std::wstring(127, L'a'), 127, std::wstring(127, L'a')},
        FitCase{"one_over", std::wstring(128, L'a'), 127, std::wstring(127, L'a')},
        // The pair's high half would be the 127th unit: both halves go.
        FitCase{"pair_across_the_limit", std::wstring(126, L'a') + kPair + L"b", 127,
                std::wstring(126, L'a')},
        // The pair ends exactly at the limit: it stays whole.
        FitCase{"pair_ending_at_the_limit", std::wstring(125, L'a') + kPair + L"b", 127,
                std::wstring(125, L'a') + kPair},
        FitCase{"pair_after_the_limit", std::wstring(127, L'a') + kPair, 127,
                std::wstring(127, L'a')},
        FitCase{"nothing_left", kPair, 1, L""}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// The dashboards stand in the order of the post targets, which is also their order in the tip's
// last line.
struct TipCase {
    const char* name;
    StationRecord status;
    DashboardTip dashboards[kPostTargetCount];
    std::wstring tip;
};

void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

// Fills only the three fields these rows vary; the rest keep their defaults.
StationRecord station(const std::wstring& freq, const std::wstring& mode, const std::wstring& call) {
    StationRecord r;
    r.freq = freq;
    r.mode = mode;
    r.call = call;
    return r;
}

// The values are, in order: enabled, has posted, failing, and the hour and minute of the last
// post. A dashboard that is off is left out of the tip altogether.
constexpr DashboardTip kOff{};
constexpr DashboardTip kWaiting{true, false, false, 0, 0};
constexpr DashboardTip kPostedAt0905{true, true, false, 9, 5};
// Failing wins over the time of the last post: the tip says "failing" and does not show 23:59.
constexpr DashboardTip kFailingAfter2359{true, true, true, 23, 59};
// With no post so far, failing still wins over "not posted yet".
constexpr DashboardTip kFailingNever{true, false, true, 0, 0};

class TrayTip : public ::testing::TestWithParam<TipCase> {};

TEST_P(TrayTip, TellsTheStationAndEachEnabledDashboard) {
    const TipCase& c = GetParam();
    const std::wstring tip = trayTipText(c.status, c.dashboards);
    EXPECT_EQ(tip, c.tip);
    // The limit is checked on every row, whatever text the row expects.
    EXPECT_LE(tip.size(), kTrayTipUnits);
}

const std::wstring kLong40 = std::wstring(40, L'X');
// Each outside field keeps at most 20 units. With all three cut, the longest row comes to 113
// units; with 40 units each it would be 173.
const std::wstring kCut20 = std::wstring(20, L'X');

// A part with nothing to say takes its separator with it: no call means no "Last worked" line, and
// a mode without a frequency stands without "MHz". In the last row the call has 19 + 2 units, so a
// cut at 20 would split the pair and only 19 are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrayTip,
    ::testing::Values(
        TipCase{"nothing_yet_no_dashboards", {}, {kOff, kOff}, L"Vantrel\nNo station data yet"},
        TipCase{"frequency_mode_call_and_a_post",
                station(L"14.074000", L"FT8", L"QX1ABC"),
                {kOff, kPostedAt0905},
                L"Vantrel\n14.074000 MHz FT8\nLast worked QX1ABC\nWP 09:05"},
        TipCase{"no_call_both_dashboards",
                station(L"7.030", L"CW", L""),
                {kWaiting, kFailingAfter2359},
                L"Vantrel\n7.030 MHz CW\nCorvanta not posted yet, WP failing"},
        TipCase{"failing_before_any_success", station(L"3.573", L"", L""),
                {kFailingNever, kOff}, L"Vantrel\n3.573 MHz\nCorvanta failing"},
        TipCase{"mode_without_frequency", station(L"", L"SSB", L""), {kPostedAt0905, kOff},
                L"Vantrel\nSSB\nCorvanta 09:05"},
        // Fields from outside are cut so the dashboards stay in view.
        TipCase{"long_fields_cut", station(kLong40, kLong40, kLong40),
                {kPostedAt0905, kFailingAfter2359},
                L"Vantrel\n" + kCut20 + L" MHz " + kCut20 + L"\nLast worked " + kCut20 +
                    L"\nCorvanta 09:05, WP failing"},
        // A field's cut never splits a pair either.
        TipCase{"field_cut_before_a_pair",
                station(L"14.074", L"FT8", std::wstring(19, L'Q') + kPair), {kOff, kOff},
                L"Vantrel\n14.074 MHz FT8\nLast worked " + std::wstring(19, L'Q')}),
    [](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.name); });

TEST(TrayBalloon, FailingWarnsWithTheReasonRecoveredInforms) {
    const BalloonText failing = postingFailsBalloon(kPostWp, 3, "HTTP 500");
    EXPECT_TRUE(failing.warning);
    EXPECT_EQ(failing.title, L"Posting to the WP dashboard fails");
    EXPECT_EQ(failing.text, L"3 posts in a row failed. The last: HTTP 500");

    const BalloonText recovered = postingRecoveredBalloon(kPostCorvanta);
    EXPECT_FALSE(recovered.warning);
    EXPECT_EQ(recovered.title, L"Posting to the Corvanta dashboard works again");
    EXPECT_LE(recovered.title.size(), kBalloonTitleUnits);
}

TEST(TrayBalloon, ALongReasonIsCutToTheBalloon) {
    const std::string reason = "no reply (code 12029: " + std::string(400, 'x') + ")";
    const BalloonText failing = postingFailsBalloon(kPostCorvanta, 3, reason);
    // The reason alone is longer than the balloon, and the text must fill the limit exactly, so
    // cutting more than needed fails as well.
    EXPECT_EQ(failing.text.size(), kBalloonTextUnits);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the beginning survives and the cut falls at the end.
    EXPECT_EQ(failing.text.rfind(L"3 posts in a row failed. The last: no reply (code 12029: ", 0), 0u);
}

}  // namespace
