/*
 * Turns HRD's reply texts into readings and further commands. At set-up the context becomes the
 * prefix and the trimmed probe reply picks the mode command; each poll then uses parseHrdFrequency
 * and hrdModeText. Text is trimmed before it is cut, so leading blanks take no room from the field
 * limit.
 */
#include "sources/rig/hrd/hrd_replies.h"

#include "base/number_text.h"
#include "base/trim.h"
#include "sources/rig/rig_status.h"
#include "status/field_limit.h"

int64_t parseHrdFrequency(const std::wstring& reply) { return readLeadingInteger(reply); }

namespace {

std::wstring cutToField(std::wstring text) {
    text.resize(fieldCutLength(text));
    return text;
}

}  // namespace

std::wstring hrdReplyText(const std::wstring& reply) { return cutToField(trimSpace(reply)); }

std::wstring hrdModeText(const std::wstring& reply) {
    const std::wstring text = trimSpace(reply);
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos) return cutToField(text);
    // "Mode: USB" gives "USB", "A: B:C" gives "B:C", and a reply ending at its first colon gives
    // empty text.
    return cutToField(trimSpace(text.substr(colon + 1)));
}

std::wstring hrdCommandPrefix(const std::wstring& trimmedContext) {
    // Context "5" gives "[5] "; the closing space lets a command be appended directly, as in "[5]
    // get mode".
    return L"[" + (trimmedContext.empty() ? std::wstring(L"0") : trimmedContext) + L"] ";
}

std::wstring hrdModeCommand(const std::wstring& prefix, const std::wstring& trimmedProbeReply) {
    return prefix + (trimmedProbeReply.empty() ? L"get dropdown-text {Main~Mode}" : L"get mode");
}

StationRecord buildHrdStatus(int64_t hertz, const std::wstring& mode, const std::wstring& mycall,
                             const std::wstring& opcall, const std::wstring& radio) {
    return buildRigStatus(hertz, mode, mycall, opcall, radio, L"HRD");
}

std::wstring hrdControlsReport(const std::wstring& radio, const std::wstring& trimmedProbeReply,
                               const std::wstring& modeCommand) {
    return L"HRD radio: " + radio + L"\r\n" + L"get mode -> '" + trimmedProbeReply + L"'\r\n" +
           L"chosen mode command -> '" + modeCommand + L"'\r\n";
}
