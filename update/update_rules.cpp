/*
 * Builds the check's texts and decides whether to ask about a version, working only from its
 * arguments and the program's own version text. Results other than up to date and newer are worded
 * as failures, in the label and the log alike.
 */
#include "update/update_rules.h"

#include <cwchar>

std::wstring downloadTarget(const std::wstring& baseUrl, const std::wstring& latestUrl) {
    if (latestUrl.empty()) return baseUrl;
    // Both "/get" and "get" end up as the base plus "/get"; the base is used as it stands, so it
    // should not end in a slash.
    if (latestUrl[0] == L'/') return baseUrl + latestUrl;
    return baseUrl + L"/" + latestUrl;
}

std::wstring updateDialogContent(const std::wstring& latestVersion) {
    return std::wstring(L"Installed:  v") + kAppVersionText + L"\nNewest:   v" + latestVersion;
}

std::wstring updateStatusText(int result, const std::wstring& latestVersion) {
    switch (result) {
        case kUpdateUpToDate:
            return std::wstring(L"You are up to date (v") + kAppVersionText + L").";
        case kUpdateNewer:
            return L"New version available: v" + latestVersion;
        default:
            return L"Update check failed (no internet?).";
    }
}

bool updateDialogWanted(bool manual, const std::wstring& latestVersion,
                        const std::wstring& skippedVersion) {
    if (manual) return true;
    // Without the first test, an empty version would equal an empty skippedVersion and count as
    // skipped.
    return latestVersion.empty() || latestVersion != skippedVersion;
}

std::wstring dateStamp(unsigned year, unsigned month, unsigned day) {
    wchar_t text[32];
    // Zero padding keeps the parts at fixed width, so stamps with four-digit years sort as text in
    // date order.
    std::swprintf(text, sizeof text / sizeof text[0], L"%04u%02u%02u", year, month, day);
    return text;
}

std::string updateCheckLogLine(bool manual, int result, const std::string& version,
                               const std::string& failure) {
    std::string line = manual ? "update check (asked for): " : "update check (daily): ";
    switch (result) {
        case kUpdateUpToDate:
            return line + "up to date, newest is " + version;
        case kUpdateNewer:
            return line + "version " + version + " is available";
        default:
            if (!failure.empty()) return line + "failed, no reply (" + failure + ")";
            return line + "failed, the reply had no usable version";
    }
}
