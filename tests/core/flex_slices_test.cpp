// Which slice a FlexRadio connection follows as status lines come and go, and how its mode reads
// on the dashboard.
#include "sources/rig/flex/flex_slices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/rig/flex/flex_mode.h"
#include "status/field_limit.h"

namespace {

// Plays the lines in order into one table that starts empty, so each case depends only on its own
// lines. The result is the state after the last line; nothing in between is checked.
FlexSlices after(const std::vector<std::string>& lines) {
    FlexSlices slices;
    for (const std::string& line : lines) {
        const FlexMessage m = readFlexLine(line);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one.
        EXPECT_EQ(m.kind, FlexMessageKind::kSlice) << line;
        applyFlexSliceStatus(slices, m.slice);
    }
    return slices;
}

// The choice is made from the whole table each time: transmit first, then active, then slice 0.
// There is no fallback to another slice, so a lone slice 2 that is neither transmitting nor active
// gives -1 although it is in use.
TEST(FlexSlices, FollowsTheTransmitSliceElseTheActiveElseSliceZero) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // -1 when no slice is followed; the reading is then 0 hertz with an empty mode.
        int followed;
        int64_t hertz;
        std::wstring mode;
    };
    // A slice exists from its first status line, even one without in_use, and goes only with
    // in_use=0. That removal forgets its keys: slice 0 made again at 28.074 has no mode until a
    // line names one. With two active slices the lower index wins, not the earlier line, so 2 is
    // followed although 3 came first. Slice 16 reads as a slice line but has no place in the
    // table, and its tx=1 must not draw the follow away from slice 0.
    const std::vector<Case> cases = {
        {"none yet", {}, -1, 0, L""},
        {"slice 0 alone", {"S0|slice 0 in_use=1 RF_frequency=14.074 mode=USB"}, 0, 14074000, L"USB"},
        {"the active one",
         {"S0|slice 0 in_use=1 RF_frequency=14.074 mode=USB active=0",
          "S0|slice 1 in_use=1 RF_frequency=7.074 mode=DIGU active=1"},
         1, 7074000, L"DIGU"},
        {"the transmit slice over the active one",
         {"S0|slice 0 in_use=1 RF_frequency=14.074 mode=USB active=1 tx=0",
          "S0|slice 1 in_use=1 RF_frequency=7.030 mode=CW active=0 tx=1"},
         1, 7030000, L"CW"},
        {"neither: slice 0",
         {"S0|slice 1 in_use=1 RF_frequency=7.074 mode=LSB", "S0|slice 0 RF_frequency=3.573 mode=DIGU"},
         0, 3573000, L"DIGU"},
        {"neither, and no slice 0: nothing", {"S0|slice 2 in_use=1 RF_frequency=7.074 mode=LSB"}, -1, 0,
         L""},
        {"the lowest of two active",
         {"S0|slice 3 RF_frequency=21.074 mode=USB active=1", "S0|slice 2 RF_frequency=18.100 mode=USB active=1"},
         2, 18100000, L"USB"},
        // Partial lines in any order build one slice up.
        {"built up key by key",
         {"S0|slice 1 mode=LSB", "S0|slice 1 active=1", "S0|slice 1 RF_frequency=3.700"}, 1, 3700000,
         L"LSB"},
        {"a frequency before any mode", {"S0|slice 0 RF_frequency=10.136"}, 0, 10136000, L""},
        // The transmit slice moves: the follow moves with it.
        {"transmit moves back",
         {"S0|slice 0 in_use=1 RF_frequency=14.074 mode=USB tx=1",
          "S0|slice 1 in_use=1 RF_frequency=7.074 mode=LSB tx=0 active=1", "S0|slice 0 tx=0",
          "S0|slice 1 tx=1", "S0|slice 1 tx=0", "S0|slice 0 tx=1"},
         0, 14074000, L"USB"},
        // A slice that is gone is followed no more, and one made again starts afresh.
        {"the transmit slice removed",
         {"S0|slice 0 in_use=1 RF_frequency=14.074 mode=USB active=1",
          "S0|slice 1 in_use=1 RF_frequency=7.030 mode=CW tx=1", "S0|slice 1 in_use=0"},
         0, 14074000, L"USB"},
        {"every slice removed",
         {"S0|slice 0 in_use=1 RF_frequency=14.074 mode=USB tx=1", "S0|slice 0 in_use=0"}, -1, 0, L""},
        {"made again without its old keys",
         {"S0|slice 0 in_use=1 RF_frequency=14.074 mode=USB tx=1", "S0|slice 0 in_use=0",
          "S0|slice 0 in_use=1 RF_frequency=28.074"},
         0, 28074000, L""},
        {"past the table", {"S0|slice 16 in_use=1 RF_frequency=14.074 tx=1", "S0|slice 0 RF_frequency=7.1"},
         0, 7100000, L""},
    };
    for (const Case& c : cases) {
        const FlexSlices slices = after(c.lines);
        EXPECT_EQ(followedFlexSlice(slices), c.followed) << c.name;
        // The reading is taken from the table and not from the index above, so both calls have to
        // make the same choice.
        const FlexReading reading = flexReadingOf(slices);
        EXPECT_EQ(reading.hertz, c.hertz) << c.name;
        EXPECT_EQ(reading.mode, c.mode) << c.name;
    }
}

// Known names match in any case and several may share one shown text, as SAM and AM do.
TEST(FlexMode, EveryModeOfTheRadioAsTheDashboardShowsIt) {
    struct Case {
        const char* radio;
        std::wstring shown;
    };
    // A name has to match as a whole: DIGU2 and US merely resemble known modes and pass through
    // unchanged. An unknown mode is therefore still shown, not blanked.
    const Case cases[] = {
        {"USB", L"USB"},     {"LSB", L"LSB"},   {"CW", L"CW"},      {"DIGU", L"DIGU"},
        {"DIGL", L"DIGL"},   {"AM", L"AM"},     {"SAM", L"AM"},     {"FM", L"FM"},
        {"NFM", L"FM"},      {"DFM", L"FM"},    {"RTTY", L"RTTY"},  {"FDV", L"FreeDV"},
        {"DSTR", L"D-STAR"},
        // As a client writes them.
        {"usb", L"USB"},     {"digu", L"DIGU"}, {"Sam", L"AM"},
        // Unknown: as the radio names it.
        {"", L""},           {"DIGU2", L"DIGU2"}, {"US", L"US"},    {"C4FM", L"C4FM"},
    };
    for (const Case& c : cases) EXPECT_EQ(flexModeText(c.radio), c.shown) << c.radio;
    // An unknown name comes from the radio at whatever length it likes, so the pass-through has to
    // cut it: 3000 characters come back as exactly kFieldUnitLimit.
    EXPECT_EQ(flexModeText(std::string(3000, 'X')).size(), kFieldUnitLimit);
}

}  // namespace
