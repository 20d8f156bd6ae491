/*
 * Builds the table on the first call and returns the same rows from then on.
 */
#include "tests/support/text_pairs.h"

const std::vector<TextPair>& textPairs() {
    // The literal split after \xFF keeps the b from being read as another hex digit.
    static const std::vector<TextPair> pairs = {
        {"", L"", true},
        {"QX7KB 14.074", L"QX7KB 14.074", true},
        {"M\xC3\xBC" "nchen \xC3\xA9", L"M\u00fcnchen \u00e9", true},
        {"\xE2\x80\x94", L"\u2014", true},
        {"\xF0\x9F\x93\xBB", L"\xD83D\xDCFB", true},  // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
        {"a\xFF" "b", L"a\uFFFDb", false},
    };
    return pairs;
}
