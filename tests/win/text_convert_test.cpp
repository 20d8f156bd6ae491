#include "sources/text_convert_win.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConvert, RoundTrips) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"QX7KB 14.074", L"QX7KB 14.074"},
        {"M\xC3\xBC" "nchen \xC3\xA9", L"M\u00fcnchen \u00e9"},
        {"\xE2\x80\x94", L"\u2014"},
        {"\xF0\x9F\x93\xBB", L"\xD83D\xDCFB"},  // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(wideToUtf8(c.wide), c.utf8);
    }
}

TEST(TextConvert, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
}

}  // namespace
