/*
 * Maps a server's mode name to the text shown: tciModeText searches kModes through
 * sameIgnoringCase and, when no row matches, capitalises the name itself, cut to the field limit.
 */
#include "sources/rig/tci/tci_mode.h"

#include "base/text_convert.h"
#include "status/field_limit.h"

namespace {

struct ModeRow {
    const char* server;  // in small letters
    const wchar_t* shown;
};

const ModeRow kModes[] = {
    {"usb", L"USB"}, {"lsb", L"LSB"},   {"digu", L"DIGU"}, {"digl", L"DIGL"}, {"cw", L"CW"},
    {"cwl", L"CW"},  {"cwu", L"CW"},    {"am", L"AM"},     {"sam", L"AM"},    {"dsb", L"DSB"},
    {"fm", L"FM"},   {"nfm", L"FM"},    {"wfm", L"FM"},    {"drm", L"DRM"},   {"rtty", L"RTTY"},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (lower(a[i]) != b[i]) return false;
    }
    // Both must have ended, so "cw" does not match "cwl".
    return i == a.size() && b[i] == '\0';
}

}  // namespace

std::wstring tciModeText(std::string_view mode) {
    for (const ModeRow& row : kModes) {
        if (sameIgnoringCase(mode, row.server)) return row.shown;
    }
    // Cut in bytes first to bound the copy. upper changes only a to z, so the bytes of other UTF-8
    // characters stay as they are.
    std::string capitals(mode.substr(0, kFieldUnitLimit * 4));
    for (char& c : capitals) c = upper(c);
    std::wstring text;
    utf8ToWideInto(capitals, text, kFieldUnitLimit);
    return text;
}
