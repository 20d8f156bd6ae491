#include "status/field_limit.h"

#include <cstdint>

namespace {

// wchar_t holds UTF-16 units in both builds, even where it is 32 bits wide.
bool isHighSurrogate(wchar_t unit) {
    const uint32_t u = static_cast<uint32_t>(unit);
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(wchar_t unit) {
    const uint32_t u = static_cast<uint32_t>(unit);
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

size_t fieldCutLength(const std::wstring& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    if (limit > 0 && isHighSurrogate(text[limit - 1]) && isLowSurrogate(text[limit])) return limit - 1;
    return limit;
}

