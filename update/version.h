// Version numbers as the update check compares them.
#pragma once

#include <cstdint>
#include <string>

#include "vantrel_version.h"

// This program's version as (major * 1000 + minor) * 1000 + patch.
constexpr int64_t appVersionNumber =
    (VANTREL_VERSION_MAJOR * 1000LL + VANTREL_VERSION_MINOR) * 1000LL + VANTREL_VERSION_PATCH;
extern const wchar_t* const kAppVersionText;

// Reads up to three dot-separated decimal counters from the start of the text (after one
// leading "v" or "V"); the scan stops
// at a fourth component or at any byte that is neither a digit nor a dot. A component of 1000
// or more carries into the next one, as the plain formula gives.
int64_t versionNumber(const std::string& text);

// Outcome of one update check, as carried in the update-result message's lParam.
enum UpdateResult : int {
    kUpdateFailed = 0,
    kUpdateUpToDate = 1,
    kUpdateNewer = 2,
};

// Result for a reply's version text: failed when it does not start with a digit (after an
// optional "v" or "V"), newer only when its number is greater than this program's.
UpdateResult updateResultFor(const std::string& version);
