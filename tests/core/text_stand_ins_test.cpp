// The tests' own text converters give the strings the Windows converters give: the same pairs
// hold the Windows build's converter test.
#include "tests/support/text_stand_ins.h"

#include <gtest/gtest.h>

namespace {

TEST(TextStandIns, ConvertEveryPairAsWindowsDoes) {
    for (const TextPair& pair : textPairs()) {
        EXPECT_EQ(utf8ToUtf16Units(pair.utf8), pair.utf16);
        if (pair.roundTrips) {
            EXPECT_EQ(utf16UnitsToUtf8(pair.utf16), pair.utf8);
        }
    }
}

TEST(TextStandIns, BrokenSequencesAndLoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(utf8ToUtf16Units("\xC3"), L"\uFFFD");          // cut short
    EXPECT_EQ(utf8ToUtf16Units("\xC0\xAF"), L"\uFFFD\uFFFD");  // overlong
    EXPECT_EQ(utf8ToUtf16Units("\xED\xA0\x80x").back(), L'x');
    EXPECT_EQ(utf16UnitsToUtf8(L"a\xD83D"), "a\xEF\xBF\xBD");
    EXPECT_EQ(utf16UnitsToUtf8(L"\xDCFB" L"b"), "\xEF\xBF\xBD" "b");
}

TEST(TextStandIns, WidenBytesKeepsEveryByte) {
    EXPECT_EQ(widenBytes(std::string("a\xC3\xA9\0", 4)), std::wstring(L"a\u00c3\u00a9\0", 4));
}

}  // namespace
