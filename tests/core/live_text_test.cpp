/*
 * Checks the texts of the live view: liveRowText picks a StationRecord field by row number and
 * shows a hyphen for an empty one, and lastPostText words the result of the last post.
 */
#include "ui/live_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveText, RowsShowTheirFieldOrAHyphen) {
    StationRecord s;
    s.band = L"Unknown";
    s.mode = L"CW";
    s.op_status = L"Is calling";
    s.call = L"DL1ABC";
    s.contestname = L"CQ-WW-CW";
    s.mycall = L"QX7KB";
    s.opcall = L"QX7OP";
    s.radio = L"IC-7300";
    s.locator = L"JO62";
    s.location = L"Berlin";
    s.freq2 = L"7.010";  // second radio fields are never shown
    s.app = L"N1MM";
    // Row 0 is freq, still empty here and so a hyphen; rows 1 to 10 follow the assignments above
    // from band to location. The app field is set but has no row.
    const wchar_t* expected[11] = {L"-",      L"Unknown", L"CW",    L"Is calling",
                                   L"DL1ABC", L"CQ-WW-CW", L"QX7KB", L"QX7OP",
                                   L"IC-7300", L"JO62",   L"Berlin"};
    for (int row = 0; row < 11; ++row) EXPECT_EQ(liveRowText(s, row), expected[row]) << row;
    s.freq = L"14.074";
    EXPECT_EQ(liveRowText(s, 0), L"14.074");
    for (int row = 0; row < 11; ++row) EXPECT_EQ(liveRowText(StationRecord(), row), L"-");
}

TEST(LiveText, LastPostTexts) {
    EXPECT_EQ(lastPostText(true), L"Last post: OK");
    EXPECT_EQ(lastPostText(false), L"Last post: FAILED");
    // The second argument outranks the first: even a successful post shows the key message.
    EXPECT_EQ(lastPostText(false, true), L"API key must be entered again");
    EXPECT_EQ(lastPostText(true, true), L"API key must be entered again");
}

}  // namespace
