#include "update/version.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* text;
    int64_t value;
    UpdateResult result;
};

const VersionCase kVersionCases[] = {
    {"1.7.2", 1007002, kUpdateUpToDate},
    {"1.7.10", 1007010, kUpdateNewer},
    {"1.8", 1008000, kUpdateNewer},
    {"2", 2000000, kUpdateNewer},
    {"1.7.2-beta", 1007002, kUpdateUpToDate},
    {"1.6.1500", 1007500, kUpdateNewer},
    {"v1.9.0", 1009000, kUpdateNewer},
    {"V1.7.2", 1007002, kUpdateUpToDate},
    {"latest", 0, kUpdateFailed},
    {"v", 0, kUpdateFailed},
    {"vv1.9", 0, kUpdateFailed},
    {".9", 9000, kUpdateFailed},
    {"1.7.2.9", 1007002, kUpdateUpToDate},
    {"1.7.3.0", 1007003, kUpdateNewer},
    {"1.7.1", 1007001, kUpdateUpToDate},
    {"0.9", 9000, kUpdateUpToDate},
    {"1..5", 1000005, kUpdateUpToDate},
    {" 1.9", 0, kUpdateFailed},
};

TEST(Version, NumbersAndResults) {
    for (const VersionCase& c : kVersionCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(versionNumber(c.text), c.value);
        EXPECT_EQ(updateResultFor(c.text), c.result);
    }
}

TEST(Version, EmptyTextHasValueZeroAndCountsAsFailedCheck) {
    EXPECT_EQ(versionNumber(""), 0);
    EXPECT_EQ(updateResultFor(""), kUpdateFailed);
}

TEST(Version, OwnVersionMatchesItsText) {
    EXPECT_EQ(appVersionNumber, 1007002);
    std::string narrow;
    for (const wchar_t* p = kAppVersionText; *p; ++p) narrow.push_back(static_cast<char>(*p));
    EXPECT_EQ(versionNumber(narrow), appVersionNumber);
}

TEST(Version, CountersBeyondSixtyFourBitsWrapWithoutOverflow) {
    // 2^64 wraps to 0 in an unsigned 64-bit counter; a signed one would overflow.
    EXPECT_EQ(versionNumber("18446744073709551616"), 0);
    EXPECT_EQ(versionNumber("1.7.18446744073709551618"), 1007002);
}

}  // namespace
