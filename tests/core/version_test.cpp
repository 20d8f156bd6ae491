#include "update/version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// How a version text reads as a number, whatever this program's own version is.
struct NumberCase {
    const char* text;
    int64_t value;
};

const NumberCase kNumberCases[] = {
    {"4.2.7", 4002007},     {"1.7.10", 1007010},   {"1.8", 1008000},     {"2", 2000000},
    {"4.2.7-beta", 4002007}, {"1.6.1500", 1007500}, {"v1.9.0", 1009000},  {"V4.2.7", 4002007},
    {"latest", 0},          {"v", 0},              {"vv1.9", 0},         {".9", 9000},
    {"4.2.7.9", 4002007},   {"1.7.3.0", 1007003},  {"1..5", 1000005},    {" 1.9", 0},
};

TEST(Version, Numbers) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(versionNumber(c.text), c.value);
    }
}

// The program's own version, from project(VERSION) through the generated header, and texts
// around it: the update check's outcome is relative to it.
std::string versionText(int major, int minor, int patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

TEST(Version, ResultsRelativeToTheOwnVersion) {
    constexpr int kMajor = VANTREL_VERSION_MAJOR;
    constexpr int kMinor = VANTREL_VERSION_MINOR;
    constexpr int kPatch = VANTREL_VERSION_PATCH;
    const std::string own = VANTREL_VERSION_TEXT;
    const struct {
        std::string text;
        UpdateResult result;
    } cases[] = {
        {own, kUpdateUpToDate},
        {"v" + own, kUpdateUpToDate},
        {"V" + own, kUpdateUpToDate},
        {own + "-beta", kUpdateUpToDate},
        {own + ".9", kUpdateUpToDate},  // a fourth part is not read
        {versionText(kMajor, kMinor, kPatch + 1), kUpdateNewer},
        {versionText(kMajor, kMinor, kPatch + 10), kUpdateNewer},  // compared as numbers
        {std::to_string(kMajor) + "." + std::to_string(kMinor + 1), kUpdateNewer},
        {std::to_string(kMajor + 1), kUpdateNewer},
        {"v" + versionText(kMajor, kMinor + 2, 0), kUpdateNewer},
        {versionText(kMajor, kMinor, kPatch) + ".0", kUpdateUpToDate},
        {"0.9", kUpdateUpToDate},
        {"latest", kUpdateFailed},
        {"v", kUpdateFailed},
        {"vv1.9", kUpdateFailed},
        {".9", kUpdateFailed},
        {" 1.9", kUpdateFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(updateResultFor(c.text), c.result);
    }
    if (kPatch > 0) {
        EXPECT_EQ(updateResultFor(versionText(kMajor, kMinor, kPatch - 1)), kUpdateUpToDate);
    }
    if (kMinor > 0) {
        EXPECT_EQ(updateResultFor(versionText(kMajor, kMinor - 1, 999)), kUpdateUpToDate);
        // A component of 1000 or more carries into the one before it.
        EXPECT_EQ(updateResultFor(versionText(kMajor, kMinor - 1, 1000 + kPatch + 1)), kUpdateNewer);
    }
}

TEST(Version, EmptyTextHasValueZeroAndCountsAsFailedCheck) {
    EXPECT_EQ(versionNumber(""), 0);
    EXPECT_EQ(updateResultFor(""), kUpdateFailed);
}

TEST(Version, OwnVersionMatchesItsText) {
    EXPECT_EQ(std::wstring(kAppVersionText), std::wstring(VANTREL_VERSION_WIDE));
    std::string narrow;
    for (const wchar_t* p = kAppVersionText; *p; ++p) narrow.push_back(static_cast<char>(*p));
    EXPECT_EQ(narrow, VANTREL_VERSION_TEXT);
    EXPECT_EQ(versionNumber(narrow), appVersionNumber);
    EXPECT_EQ(versionNumber(narrow),
              (VANTREL_VERSION_MAJOR * 1000LL + VANTREL_VERSION_MINOR) * 1000LL + VANTREL_VERSION_PATCH);
}

TEST(Version, CountersBeyondSixtyFourBitsWrapWithoutOverflow) {
    // 2^64 wraps to 0 in an unsigned 64-bit counter; a signed one would overflow.
    EXPECT_EQ(versionNumber("18446744073709551616"), 0);
    EXPECT_EQ(versionNumber("1.7.18446744073709551618"), 1007002);
}

}  // namespace
