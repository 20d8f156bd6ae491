/*
 * Copies the span between the outermost other characters; inner spaces stay.
 */
#include "base/trim.h"

namespace {

const wchar_t kSpaceChars[] = L" \t\r\n";

}  // namespace

std::wstring trimSpace(const std::wstring& text) {
    const size_t first = text.find_first_not_of(kSpaceChars);
    // Empty or all blanks: no span exists.
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = text.find_last_not_of(kSpaceChars);
    return text.substr(first, last - first + 1);
}
