/*
 * Checks the two number conversions: readLeadingInteger turns the start of a text into an int64_t
 * and has no error result, and formatMegahertz writes hertz as megahertz with three decimals. The
 * reader goes through one table in narrow and wide form. The formatter is compared with snprintf
 * over 3,001 neighbouring frequencies and a set of edge values.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct ReadCase {
    const char* text;
    int64_t value;
};

// Leading blanks are skipped, one sign may stand directly before the digits, and reading stops at
// the first other character, so 14074.00 gives 14074. Without digits the result is 0, and a number
// beyond int64_t is clamped to kMax or kMin. The last row begins with a UTF-8 no-break space,
// which does not count as a blank.
const ReadCase kReadCases[] = {
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"+7", 7},
    {" \t\r\n\v\f42x", 42},
    {"1407400", 1407400},
    {"14074.00", 14074},
    {"-12", -12},
    {"007", 7},
    {"9223372036854775807", kMax},
    {"9223372036854775808", kMax},
    {"99999999999999999999999", kMax},
    {"-9223372036854775808", kMin},
    {"-9223372036854775809", kMin},
    {"- 5", 0},
    {"\xc2\xa0" "5", 0},
};

// One reader serves byte texts (datagrams) and wide texts (settings, HRD replies) alike.
TEST(NumberText, ReadsTheLeadingIntegerOfNarrowAndWideText) {
    for (const ReadCase& c : kReadCases) {
        const std::string narrow = c.text;
        // Widens each char by itself without decoding, which is exact for ASCII; the two odd bytes
        // of the last row merely become two characters that are no digits.
        const std::wstring wide(narrow.begin(), narrow.end());
        EXPECT_EQ(readLeadingInteger(narrow), c.value) << c.text;
        EXPECT_EQ(readLeadingInteger(wide), c.value) << c.text;
    }
}

// The reference text, rounded by the C library. Even kMin fits the buffer, with 13 digits before
// the point, and the output is ASCII, so it can be widened char by char.
std::wstring printed(int64_t hertz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(hertz) / 1e6);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// The formatter must print exactly what "%.3f" prints, ties and huge values included.
TEST(NumberText, FormatsMegahertzAsPrintfDoes) {
    // One string serves all the calls and starts with old text, which shows that formatMegahertz
    // replaces its content and does not append.
    std::wstring out = L"left over from before";
    for (int64_t hertz = 14'073'000; hertz <= 14'076'000; ++hertz) {
        formatMegahertz(hertz, out);
        ASSERT_EQ(out, printed(hertz)) << hertz;
    }
    // 500, 1500 and 2500 Hz are decimal ties such as 0.0005 MHz, where printf rounds by the
    // nearest double, so plain integer rounding could differ. kMax has no exact double at all.
    const int64_t edges[] = {0,     1,          499,           500,           501,
                             999,   1000,       1500,          2500,          999'999'500,
                             kMax / 10 * 10,    (int64_t{1} << 50) - 1, int64_t{1} << 50,
                             (int64_t{1} << 53) + 10, kMax, -1, -1500, kMin};
    for (int64_t hertz : edges) {
        formatMegahertz(hertz, out);
        EXPECT_EQ(out, printed(hertz)) << hertz;
    }
    formatMegahertz(14'074'000, out);
    EXPECT_EQ(out, L"14.074");
    formatMegahertz(5'000, out);
    EXPECT_EQ(out, L"0.005");
}

}  // namespace
