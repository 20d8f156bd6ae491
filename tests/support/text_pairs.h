// The same texts in UTF-8 and in UTF-16 code units, which the converter's tests hold it to in
// both builds. wchar_t holds UTF-16 code units in both, as base/text_convert.h says.
#pragma once

#include <string>
#include <vector>

// Invalid UTF-8 rows carry what Windows' own code-page functions make of them.
struct TextPair {
    std::string utf8;
    std::wstring utf16;
    bool roundTrips;  // false: the UTF-8 is invalid and does not come back as it was
};
const std::vector<TextPair>& textPairs();
