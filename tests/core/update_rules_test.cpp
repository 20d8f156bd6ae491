#include "update/update_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateRules, DownloadTarget) {
    const std::wstring base = L"https://corvanta.example";
    EXPECT_EQ(downloadTarget(base, L""), base);
    EXPECT_EQ(downloadTarget(base, L"downloads/x"), base + L"/downloads/x");
    EXPECT_EQ(downloadTarget(base, L"/downloads/x"), base + L"/downloads/x");
    EXPECT_EQ(downloadTarget(base, L"//x"), base + L"//x");
}

TEST(UpdateRules, DialogContent) {
    EXPECT_EQ(updateDialogContent(L"1.8.0"), L"Installed:  v1.7.2\nNewest:   v1.8.0");
}

TEST(UpdateRules, StatusTexts) {
    EXPECT_EQ(updateStatusText(0, L"1.8.0"), L"Update check failed (no internet?).");
    EXPECT_EQ(updateStatusText(1, L"1.7.2"), L"You are up to date (v1.7.2).");
    EXPECT_EQ(updateStatusText(1, L"0.1"), L"You are up to date (v1.7.2).");
    EXPECT_EQ(updateStatusText(2, L"1.8.0"), L"New version available: v1.8.0");
}

TEST(UpdateRules, SkippedVersionSilencesOnlyAutomaticChecks) {
    struct Case {
        bool manual;
        const wchar_t* version;
        const wchar_t* skip;
        bool wanted;
    } cases[] = {
        {false, L"1.8.0", L"1.8.0", false}, {true, L"1.8.0", L"1.8.0", true},
        {false, L"1.8.1", L"1.8.0", true},  {false, L"1.8.0", L"", true},
        {false, L"", L"", true},            {false, L"1.8.0", L"1.8.0 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manual << " " << c.version << "/" << c.skip);
        EXPECT_EQ(updateDialogWanted(c.manual, c.version, c.skip), c.wanted);
    }
}

TEST(UpdateRules, DateStamp) {
    EXPECT_EQ(dateStamp(2024, 3, 5), L"20240305");
    EXPECT_EQ(dateStamp(2026, 12, 31), L"20261231");
    EXPECT_EQ(dateStamp(999, 1, 1), L"09990101");
}

}  // namespace

TEST(UpdateCheckLogLine, NamesTheTriggerAndTheOutcome) {
    struct {
        bool manual;
        int result;
        const char* version;
        const char* failure;
        const char* line;
    } cases[] = {
        {false, kUpdateUpToDate, "1.7.2", "", "update check (daily): up to date, newest is 1.7.2"},
        {true, kUpdateNewer, "1.8.0", "", "update check (asked for): version 1.8.0 is available"},
        {false, kUpdateFailed, "", "code 12029: cannot connect",
         "update check (daily): failed, no reply (code 12029: cannot connect)"},
        {true, kUpdateFailed, "", "", "update check (asked for): failed, the reply had no usable version"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(updateCheckLogLine(c.manual, c.result, c.version, c.failure), c.line);
    }
}
