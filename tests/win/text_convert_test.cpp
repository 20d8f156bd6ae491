// The platform-free converter against Windows' own code-page functions, on the shared pairs and
// on broken input, so the one converter reads text as the system does.
#include "base/text_convert.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text_pairs.h"

namespace {

// The first call returns the length needed, the second fills the string. The byte count is passed
// explicitly, so zeros inside are kept and no null is added. Empty input returns early because the
// Windows call treats a length of 0 as an error. With flags 0, broken bytes are replaced instead
// of failing the call.
std::wstring systemToWide(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);
    return text;
}

std::string systemToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                      0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n,
                        nullptr, nullptr);
    return bytes;
}

TEST(TextConvert, ReadsThePairsAsWindowsDoes) {
    for (const TextPair& pair : textPairs()) {
        EXPECT_EQ(utf8ToWide(pair.utf8), pair.utf16);
        EXPECT_EQ(utf8ToWide(pair.utf8), systemToWide(pair.utf8));
        // A pair that does not round-trip is compared only from UTF-8 to UTF-16.
        if (!pair.roundTrips) continue;
        EXPECT_EQ(wideToUtf8(pair.utf16), pair.utf8);
        EXPECT_EQ(wideToUtf8(pair.utf16), systemToUtf8(pair.utf16));
    }
}

TEST(TextConvert, ReadsBrokenTextAsWindowsDoes) {
    // The literal is split because \xFF followed by b would be read as one longer hex escape. The
    // others are a lead byte with nothing after it, an overlong form and a five-byte form.
    const std::string broken[] = {"a\xFF" "b", "\xC3", "x\xC3", "\xC0\xAF", "\xF8\x88\x80\x80\x80"};
    for (const std::string& bytes : broken) {
        EXPECT_EQ(utf8ToWide(bytes), systemToWide(bytes)) << bytes.size() << " bytes";
    }
    // A high surrogate at the end of the text and a low one at its start, each without its
    // partner.
    const std::wstring lone[] = {L"a\xD83D", L"\xDCFB" L"b"};
    for (const std::wstring& text : lone) EXPECT_EQ(wideToUtf8(text), systemToUtf8(text));
}

}  // namespace
