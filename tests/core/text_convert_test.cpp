// The program's one UTF-8 <-> UTF-16 converter reads every text the way Windows' code-page
// functions do (the same pairs hold the Windows build's comparison with them).
#include "base/text_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text_pairs.h"

namespace {

TEST(TextConvert, ConvertsEveryPairAsWindowsDoes) {
    for (const TextPair& pair : textPairs()) {
        EXPECT_EQ(utf8ToWide(pair.utf8), pair.utf16);
        if (pair.roundTrips) {
            EXPECT_EQ(wideToUtf8(pair.utf16), pair.utf8);
        }
    }
}

TEST(TextConvert, BrokenSequencesAndLoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(utf8ToWide("\xC3"), L"\uFFFD");          // cut short
    EXPECT_EQ(utf8ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");  // overlong
    EXPECT_EQ(utf8ToWide("\xED\xA0\x80x").back(), L'x');
    EXPECT_EQ(wideToUtf8(L"a\xD83D"), "a\xEF\xBF\xBD");
    EXPECT_EQ(wideToUtf8(L"\xDCFB" L"b"), "\xEF\xBF\xBD" "b");
}

// A limited decode keeps whole characters only, and reuses the storage it is given.
TEST(TextConvert, LimitedDecodeStopsBetweenCharacters) {
    struct Case {
        std::string utf8;
        size_t maxUnits;
        std::wstring kept;
    };
    const std::string radioSign = "\xF0\x9F\x93\xBB";  // two units
    const Case cases[] = {
        {"abcdef", 4, L"abcd"},
        {"abc", 4, L"abc"},
        {"", 4, L""},
        {"ab" + radioSign, 4, L"ab\xD83D\xDCFB"},
        {"abc" + radioSign, 4, L"abc"},
        {"abc" + radioSign + "d", 5, L"abc\xD83D\xDCFB"},
        {"M\xC3\xBCnchen", 2, L"M\u00fc"},
        {"a\xFF" "bc", 3, L"a\uFFFDb"},
        {"abc", 0, L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"old text that is longer than any result";
        utf8ToWideInto(c.utf8, out, c.maxUnits);
        EXPECT_EQ(out, c.kept) << c.utf8 << " in " << c.maxUnits;
    }
}

TEST(TextConvert, AppendKeepsWhatWasThere) {
    std::string out = "key=";
    appendWideAsUtf8(L"\u00e9\xD83D\xDCFB", out);
    EXPECT_EQ(out, "key=\xC3\xA9\xF0\x9F\x93\xBB");
}

}  // namespace
