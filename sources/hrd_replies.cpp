/*
 * Turns text replies from a rig-control program into frequency, mode and status values, and builds
 * the commands that ask for the mode. Nothing is kept between calls. Parameters named trimmed must
 * have been through trimSpace, as blanks alone would not count as empty.
 */
#include "sources/hrd_replies.h"

#include "status/number_text.h"

namespace {

const wchar_t kSpaceChars[] = L" \t\r\n";

}  // namespace

std::wstring trimSpace(const std::wstring& text) {
    const size_t first = text.find_first_not_of(kSpaceChars);
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = text.find_last_not_of(kSpaceChars);
    return text.substr(first, last - first + 1);
}

int64_t parseHrdFrequency(const std::wstring& reply) { return readLeadingInteger(reply); }

std::wstring hrdModeText(const std::wstring& reply) {
    const std::wstring text = trimSpace(reply);
    // Cuts at the first colon, so "Mode: USB" gives "USB"; a reply without one is used whole.
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos) return text;
    return trimSpace(text.substr(colon + 1));
}

std::wstring hrdCommandPrefix(const std::wstring& trimmedContext) {
    return L"[" + (trimmedContext.empty() ? std::wstring(L"0") : trimmedContext) + L"] ";
}

std::wstring hrdModeCommand(const std::wstring& prefix, const std::wstring& trimmedProbeReply) {
    // An empty probe reply means plain "get mode" gave nothing, so the dropdown query is used
    // instead.
    return prefix + (trimmedProbeReply.empty() ? L"get dropdown-text {Main~Mode}" : L"get mode");
}

StationStatus buildHrdStatus(int64_t hertz, const std::wstring& mode, const std::wstring& mycall,
                             const std::wstring& opcall, const std::wstring& radio) {
    StationStatus record;
    // For zero or a negative frequency, freq and band keep their defaults while the other fields
    // are still filled.
    if (hertz > 0) {
        formatMegahertz(hertz, record.freq);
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
