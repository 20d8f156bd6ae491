// Text converters for tests that run without the Windows code-page functions. wchar_t holds
// UTF-16 code units here as it does on Windows (a character beyond U+FFFF is a surrogate pair,
// even where wchar_t is 32 bits wide), so a string built for one build means the same in the
// other.
#pragma once

#include <string>
#include <vector>

// Byte for byte: enough for ASCII datagrams and keeps any other byte visible.
std::wstring widenBytes(const std::string& bytes);

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence becomes U+FFFD.
std::wstring utf8ToUtf16Units(const std::string& bytes);

// UTF-16 code units to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf16UnitsToUtf8(const std::wstring& text);

// The same text in both encodings, for the stand-ins here and the Windows converters alike;
// invalid UTF-8 rows carry what Windows makes of them.
struct TextPair {
    std::string utf8;
    std::wstring utf16;
    bool roundTrips;  // false: the UTF-8 is invalid and does not come back as it was
};
const std::vector<TextPair>& textPairs();
