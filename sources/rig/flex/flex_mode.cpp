#include "sources/rig/flex/flex_mode.h"

#include "base/text_convert.h"
#include "status/field_limit.h"

namespace {

struct ModeRow {
    const char* radio;
    const wchar_t* shown;
};

// The names the other rig programs post for the same modes: sidebands and CW as they are, the
// digital sidebands as the radio calls them, as rigctld's PKTUSB or FLRig's USB-D stay theirs.
const ModeRow kModes[] = {
    {"USB", L"USB"},   {"LSB", L"LSB"},   {"CW", L"CW"},         {"DIGU", L"DIGU"},
    {"DIGL", L"DIGL"}, {"AM", L"AM"},     {"SAM", L"AM"},        {"FM", L"FM"},
    {"NFM", L"FM"},    {"DFM", L"FM"},    {"RTTY", L"RTTY"},     {"FDV", L"FreeDV"},
    {"DSTR", L"D-STAR"},
};

bool sameIgnoringCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

std::wstring flexModeText(std::string_view mode) {
    for (const ModeRow& row : kModes) {
        if (sameIgnoringCase(mode, row.radio)) return row.shown;
    }
    std::wstring text;
    utf8ToWideInto(mode, text, kFieldUnitLimit);
    return text;
}
