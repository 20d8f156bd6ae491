#include "sources/hrd_replies.h"

#include <cstdio>
#include <limits>

namespace {

const wchar_t kSpaceChars[] = L" \t\r\n";

bool isBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\n' || ch == L'\v' || ch == L'\f' || ch == L'\r';
}

}  // namespace

std::wstring trimSpace(const std::wstring& text) {
    const size_t first = text.find_first_not_of(kSpaceChars);
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = text.find_last_not_of(kSpaceChars);
    return text.substr(first, last - first + 1);
}

int64_t parseHrdFrequency(const std::wstring& reply) {
    const std::wstring text = trimSpace(reply);
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Accumulated as a negative number so that the lowest value fits without overflow.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        if (saturated) continue;
        const int digit = static_cast<int>(text[i] - L'0');
        if (value < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? kMin : kMax;
    if (negative) return value;
    return value == kMin ? kMax : -value;
}

std::wstring hrdModeText(const std::wstring& reply) {
    const std::wstring text = trimSpace(reply);
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos) return text;
    return trimSpace(text.substr(colon + 1));
}

std::wstring hrdCommandPrefix(const std::wstring& trimmedContext) {
    return L"[" + (trimmedContext.empty() ? std::wstring(L"0") : trimmedContext) + L"] ";
}

std::wstring hrdModeCommand(const std::wstring& prefix, const std::wstring& trimmedProbeReply) {
    return prefix + (trimmedProbeReply.empty() ? L"get dropdown-text {Main~Mode}" : L"get mode");
}

StationStatus buildHrdStatus(int64_t hertz, const std::wstring& mode, const std::wstring& mycall,
                             const std::wstring& opcall, const std::wstring& radio) {
    StationStatus record;
    if (hertz > 0) {
        char buffer[32];
        const int written =
            std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(hertz) / 1000000.0);
        if (written > 0) record.freq.assign(buffer, buffer + std::char_traits<char>::length(buffer));
        record.band = bandFromFrequency(hertz);
    }
    record.mode = mode;
    record.mycall = mycall;
    record.opcall = opcall;
    record.radio = radio;
    record.app = L"HRD";
    record.radios = 1;
    return record;
}

std::wstring hrdControlsReport(const std::wstring& radio, const std::wstring& trimmedProbeReply,
                               const std::wstring& modeCommand) {
    return L"HRD radio: " + radio + L"\r\n" + L"get mode -> '" + trimmedProbeReply + L"'\r\n" +
           L"chosen mode command -> '" + modeCommand + L"'\r\n";
}
