/*
 * Converts in two calls, one to measure the result and one to fill a string of that size; a failed
 * measurement gives an empty string.
 */
#include "sources/text_convert_win.h"

#include <windows.h>

std::wstring utf8ToWide(const std::string& bytes) {
    // Windows treats a source length of zero as an error.
    if (bytes.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                        length);
    return text;
}

std::string wideToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    // No terminator is counted, since the source length is passed explicitly; the single unit
    // U+00E9 gives 2 bytes.
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length,
                        nullptr, nullptr);
    return bytes;
}
