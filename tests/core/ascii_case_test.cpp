#include "base/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct WordCase {
    std::string_view a;
    std::string_view b;
    bool same;
};

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    const WordCase cases[] = {
        {"slice", "slice", true},
        {"SLICE", "slice", true},
        {"RF_frequency", "rf_FREQUENCY", true},
        {"", "", true},
        {"vfo", "vfo ", false},          // length differs
        {"vfo", "vfp", false},
        {"a_b", "a-b", false},           // punctuation is not folded
        {"[", "{", false},               // 'Z'+1 and 'z'+1 stay apart
        {"@", "`", false},               // 'A'-1 and 'a'-1 stay apart
        {"\xc3\x84", "\xc3\xa4", false},  // UTF-8 letters are compared as bytes
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(sameAsciiWord(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(sameAsciiWord(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
