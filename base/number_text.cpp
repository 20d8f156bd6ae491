#include "base/number_text.h"

#include <cstdio>
#include <limits>

namespace {

template <typename Char>
bool isSpaceC(Char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename Char>
int64_t readLeading(std::basic_string_view<Char> text, size_t* digitsEnd) {
    size_t i = 0;
    while (i < text.size() && isSpaceC(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const uint64_t limit = negative ? uint64_t{1} << 63
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (digitsEnd) *digitsEnd = i;
    if (!negative) return static_cast<int64_t>(magnitude);
    if (magnitude == limit) return std::numeric_limits<int64_t>::min();
    return -static_cast<int64_t>(magnitude);
}

}  // namespace

int64_t readLeadingInteger(std::string_view text, size_t* digitsEnd) { return readLeading(text, digitsEnd); }
int64_t readLeadingInteger(std::wstring_view text, size_t* digitsEnd) {
    return readLeading(text, digitsEnd);
}

void formatMegahertz(int64_t hertz, std::wstring& out) {
    // Below 2^50 Hz the double hertz / 1e6 lies within 1.3e-7 of the true quotient, and every
    // whole number of hertz that is not a tie (500 Hz past a kilohertz) is at least 1e-6 away
    // from one: "%.3f" then rounds as integer arithmetic does. Ties and the rest are left to
    // the C library, whose own rounding they depend on.
    if (hertz >= 0 && hertz < (int64_t{1} << 50) && hertz % 1000 != 500) {
        const uint64_t kilohertz = (static_cast<uint64_t>(hertz) + 500) / 1000;
        wchar_t digits[24];
        size_t at = sizeof digits / sizeof digits[0];
        uint64_t rest = kilohertz;
        for (int place = 0; place <= 3 || rest != 0; ++place) {
            if (place == 3) digits[--at] = L'.';
            digits[--at] = static_cast<wchar_t>(L'0' + rest % 10);
            rest /= 10;
        }
        out.assign(digits + at, digits + sizeof digits / sizeof digits[0]);
        return;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(hertz) / 1e6);
    out.assign(text, text + std::char_traits<char>::length(text));
}
