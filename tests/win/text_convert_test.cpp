#include "sources/text_convert_win.h"

#include <gtest/gtest.h>

#include "tests/support/text_stand_ins.h"

namespace {

// The same pairs the native stand-ins are held to, so both builds' tests mean the same text.
TEST(TextConvert, RoundTrips) {
    for (const TextPair& pair : textPairs()) {
        EXPECT_EQ(utf8ToWide(pair.utf8), pair.utf16);
        EXPECT_EQ(utf8ToWide(pair.utf8), utf8ToUtf16Units(pair.utf8));
        if (!pair.roundTrips) continue;
        EXPECT_EQ(wideToUtf8(pair.utf16), pair.utf8);
        EXPECT_EQ(wideToUtf8(pair.utf16), utf16UnitsToUtf8(pair.utf16));
    }
}

TEST(TextConvert, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
}

}  // namespace
