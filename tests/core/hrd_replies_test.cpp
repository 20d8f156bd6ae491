/*
 * Checks how HRD reply texts become a station record. Texts are trimmed, read as a frequency, a
 * mode or a name, and cut to the field limit; buildHrdStatus then combines the results into a
 * StationRecord. An empty text also steers which prefix and mode command are used. The suite at
 * the end runs buildRigStatus, which takes the program's name as an argument, against the same
 * kind of expected record.
 */
#include "sources/rig/hrd/hrd_replies.h"
#include "base/trim.h"
#include "sources/rig/hrd/hrd_frame.h"
#include "sources/rig/rig_status.h"
#include "status/field_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(HrdReplies, TrimSpace) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"", L""},
        {L" \t\r\n", L""},
        {L"  USB\r\n", L"USB"},
        {L"\tIC-7300 Main \n", L"IC-7300 Main"},
        {L"a b", L"a b"},
        {L"\vX\f", L"\vX\f"},  // only space, tab, CR and LF count
    };
    for (const Case& c : cases) EXPECT_EQ(trimSpace(c.in), c.out) << c.in;
}

// Leading blanks and a sign are accepted, then digits are read up to the first other character, so
// "12ab34" gives 12. Text without digits gives 0, the same as a real zero. Values beyond 64 bits
// stop at the nearest limit: 9223372036854775808 is one too many and gives kMax.
TEST(HrdReplies, FrequencyParse) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const wchar_t* in;
        int64_t hertz;
    } cases[] = {
        {L"14074000", 14074000},
        {L"  +7", 7},
        {L"0", 0},
        {L"error", 0},
        {L"", 0},
        {L"-", 0},
        {L"14074000.5", 14074000},
        {L"\r\n 7074000 \r\n", 7074000},
        {L"-250", -250},
        {L"10368000000", 10368000000LL},
        {L"9223372036854775807", kMax},
        {L"9223372036854775808", kMax},
        {L"99999999999999999999999", kMax},
        {L"-9223372036854775808", kMin},
        {L"-99999999999999999999999", kMin},
        {L"12ab34", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHrdFrequency(c.in), c.hertz) << c.in;
}

// The mode is what follows the first colon, trimmed, so "a:b:c" keeps its second colon. Without a
// colon the whole text is the mode.
TEST(HrdReplies, ModeText) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"Mode: USB", L"USB"},
        {L"CW", L"CW"},
        {L"  LSB \r\n", L"LSB"},
        {L"Mode:", L""},
        {L"a:b:c", L"b:c"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(hrdModeText(c.in), c.out) << c.in;
}

// The longest text one reply frame can carry, in UTF-16 units.
constexpr size_t kLargestReplyUnits = (kHrdMaxReplySize - kHrdHeaderSize) / 2;

TEST(HrdReplies, NamesAndModesAreCutAtTheFieldLimit) {
    // The mode case drops six units of this to make room for "Mode: ", so its input is still
    // exactly one full reply.
    const std::wstring full(kLargestReplyUnits, L'R');
    // A surrogate pair across the limit is not split: its first half goes too.
    std::wstring pairAcross(kFieldUnitLimit - 1, L'P');
    // The pair's first half lands on the last unit allowed and its second half just past it, so
    // the result is one unit shorter than the limit. The text after the escape must not begin with
    // a hex digit, or \xDE00 would swallow it.
    pairAcross += L"\xD83D\xDE00tail";
    struct Case {
        const char* name;
        // A function pointer lets one table drive both readers, so they must keep the same
        // signature.
        std::wstring (*read)(const std::wstring&);
        std::wstring in;
        std::wstring out;
    } cases[] = {
        {"radio filling the largest frame", hrdReplyText, L"  " + full + L"\r\n",
         std::wstring(kFieldUnitLimit, L'R')},
        {"radio at the limit", hrdReplyText, std::wstring(kFieldUnitLimit, L'R'),
         std::wstring(kFieldUnitLimit, L'R')},
        {"radio blanks trimmed before the cut", hrdReplyText,
         L" \t" + std::wstring(kFieldUnitLimit, L'R') + L" \r\n", std::wstring(kFieldUnitLimit, L'R')},
        {"radio with a pair across the limit", hrdReplyText, pairAcross,
         std::wstring(kFieldUnitLimit - 1, L'P')},
        {"mode filling the largest frame", hrdModeText, L"Mode: " + full.substr(6),
         std::wstring(kFieldUnitLimit, L'R')},
        {"mode without a colon", hrdModeText, full, std::wstring(kFieldUnitLimit, L'R')},
        {"mode with a pair across the limit", hrdModeText, L"Mode:" + pairAcross,
         std::wstring(kFieldUnitLimit - 1, L'P')},
        {"short radio kept", hrdReplyText, L" IC-7300\r\n", L"IC-7300"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.in), c.out) << c.name;
}

// The prefix carries its own trailing space, so commands are simply appended. An empty mode text
// picks the dropdown query, and any answer keeps "get mode".
TEST(HrdReplies, PrefixAndModeCommand) {
    EXPECT_EQ(hrdCommandPrefix(L""), L"[0] ");
    EXPECT_EQ(hrdCommandPrefix(L"1"), L"[1] ");
    EXPECT_EQ(hrdModeCommand(L"[1] ", L"USB"), L"[1] get mode");
    EXPECT_EQ(hrdModeCommand(L"[0] ", L""), L"[0] get dropdown-text {Main~Mode}");
}

TEST(HrdReplies, StatusOfAPositiveFrequency) {
    const StationRecord s = buildHrdStatus(14074000, L"USB", L"QX7KB", L"QX7OP", L"IC-7300");
    // Starts from a default record and is compared whole, so a compared field that the builder
    // fills without being listed here fails as well.
    StationRecord expected;
    expected.freq = L"14.074";
    expected.band = L"20m";
    expected.mode = L"USB";
    expected.mycall = L"QX7KB";
    expected.opcall = L"QX7OP";
    expected.radio = L"IC-7300";
    expected.app = L"HRD";
    expected.radios = 1;
    EXPECT_EQ(s, expected);
}

// Hertz are shown as megahertz with three decimals, rounded rather than cut: 7074600 is 7.0746 and
// becomes "7.075". One hertz still counts as positive, so it gives "0.000" and not an empty text.
TEST(HrdReplies, FrequencyFormatting) {
    struct Case {
        int64_t hertz;
        const wchar_t* freq;
        const wchar_t* band;
    } cases[] = {
        {1, L"0.000", L"Unknown"},
        {7074600, L"7.075", L"40m"},
        {3573000, L"3.573", L"80m"},
        {10368000000LL, L"10368.000", L"3cm"},
        {std::numeric_limits<int64_t>::max(), L"9223372036854.775", L"Unknown"},
    };
    for (const Case& c : cases) {
        const StationRecord s = buildHrdStatus(c.hertz, L"", L"", L"", L"");
        // The largest value depends on floating point. Exactly, it is 9223372036854.775807, which
        // would round to .776, but the nearest double ends in .775390625 and prints as .775.
        // Integer arithmetic would change that row.
        EXPECT_EQ(s.freq, c.freq) << c.hertz;
        EXPECT_EQ(s.band, c.band) << c.hertz;
    }
}

// Zero is also what parseHrdFrequency returns for unreadable text, so such a reply blanks these
// two fields while the others are still filled.
TEST(HrdReplies, NoPositiveFrequencyLeavesFreqAndBandEmpty) {
    for (int64_t hertz : {int64_t{0}, int64_t{-14074000}}) {
        const StationRecord s = buildHrdStatus(hertz, L"CW", L"QX7KB", L"QX7OP", L"FT-991");
        EXPECT_EQ(s.freq, L"");
        EXPECT_EQ(s.band, L"");
        EXPECT_EQ(s.mode, L"CW");
        EXPECT_EQ(s.mycall, L"QX7KB");
        EXPECT_EQ(s.opcall, L"QX7OP");
        EXPECT_EQ(s.radio, L"FT-991");
        EXPECT_EQ(s.app, L"HRD");
        EXPECT_EQ(s.call, L"");
        EXPECT_EQ(s.contestname, L"");
        EXPECT_EQ(s.radios, 1);
    }
}

// Each line ends in CR LF. The mode is quoted so that an empty answer stays visible as ''.
TEST(HrdReplies, ControlsReportLines) {
    EXPECT_EQ(hrdControlsReport(L"IC-7300", L"", L"[0] get dropdown-text {Main~Mode}"),
              L"HRD radio: IC-7300\r\n"
              L"get mode -> ''\r\n"
              L"chosen mode command -> '[0] get dropdown-text {Main~Mode}'\r\n");
    EXPECT_EQ(hrdControlsReport(L"", L"USB", L"[1] get mode"),
              L"HRD radio: \r\n"
              L"get mode -> 'USB'\r\n"
              L"chosen mode command -> '[1] get mode'\r\n");
}

}  // namespace

namespace {

// rigctld and FLRig fill the same fields as HRD; only the app names the program.
TEST(RigStatus, EveryProgramWritesTheSameFieldsUnderItsOwnName) {
    for (const wchar_t* app : {L"HRD", L"Hamlib", L"FLRig", L"SmartSDR"}) {
        // The empty operator call must stay empty; it is not filled in from the station call.
        const StationRecord s = buildRigStatus(7074000, L"PKTUSB", L"QX7KB", L"", L"Dummy", app);
        StationRecord expected;
        expected.freq = L"7.074";
        expected.band = L"40m";
        expected.mode = L"PKTUSB";
        expected.mycall = L"QX7KB";
        expected.radio = L"Dummy";
        expected.app = app;
        expected.radios = 1;
        EXPECT_EQ(s, expected);
    }
}

}  // namespace
