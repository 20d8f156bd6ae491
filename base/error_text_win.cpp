/*
 * Builds a one-line description of an error code, which falls back to the bare number when Windows
 * has no text for it.
 */
#include "base/error_text_win.h"

#include <windows.h>

#include "base/text_convert.h"

std::string describeSystemError(unsigned long code) {
    wchar_t* text = nullptr;
    HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // WinHTTP's own codes (12000 and up) have their texts in its module.
    if (winhttp && code >= 12000 && code < 13000) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    // With ALLOCATE_BUFFER the call stores a buffer pointer in text, hence the cast; LocalFree
    // must release it.
    const DWORD length = FormatMessageW(flags, winhttp, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = "code " + std::to_string(code);
    if (length && text) {
        std::wstring message(text, length);
        // System messages usually end in a full stop and CRLF, which would break the caller's
        // line.
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                    message.back() == L' ' || message.back() == L'.'))
            message.pop_back();
        out += ": " + wideToUtf8(message);
    }
    if (text) LocalFree(text);
    return out;
}
