/*
 * Checks the plain rules behind the program's update check: where a download link leads, what the
 * dialog, status line and log say, when the dialog appears, and how a date becomes a stamp. The
 * tested functions get their inputs as arguments, so the tests share no state and can run in any
 * order. Expected texts that show the installed version are built from the generated version
 * macros, so a version bump needs no edit here.
 */
#include "update/update_rules.h"

#include <gtest/gtest.h>

#include "vantrel_version.h"

namespace {

// The path is joined to the base with exactly one slash added when it has none. A leading "//" is
// kept behind the base, so "//x" cannot replace the host.
TEST(UpdateRules, DownloadTarget) {
    const std::wstring base = L"https://corvanta.example";
    EXPECT_EQ(downloadTarget(base, L""), base);
    EXPECT_EQ(downloadTarget(base, L"downloads/x"), base + L"/downloads/x");
    EXPECT_EQ(downloadTarget(base, L"/downloads/x"), base + L"/downloads/x");
    EXPECT_EQ(downloadTarget(base, L"//x"), base + L"//x");
}

TEST(UpdateRules, DialogContent) {
    EXPECT_EQ(updateDialogContent(L"9.8.0"), L"Installed:  v" VANTREL_VERSION_WIDE L"\nNewest:   v9.8.0");
}

TEST(UpdateRules, StatusTexts) {
    EXPECT_EQ(updateStatusText(0, L"1.8.0"), L"Update check failed (no internet?).");
    // Up to date names the program's own version, whatever the reply said.
    EXPECT_EQ(updateStatusText(1, VANTREL_VERSION_WIDE), L"You are up to date (v" VANTREL_VERSION_WIDE L").");
    // The reply's 0.1 must not show up in the text.
    EXPECT_EQ(updateStatusText(1, L"0.1"), L"You are up to date (v" VANTREL_VERSION_WIDE L").");
    EXPECT_EQ(updateStatusText(2, L"1.8.0"), L"New version available: v1.8.0");
}

// The skipped version is compared as exact text, so "1.8.0 " with a trailing space does not match
// 1.8.0. An empty skip text silences nothing, even when the version is empty too.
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

// Year, month and day are zero-padded to 4, 2 and 2 digits, so year 999 gives 0999.
TEST(UpdateRules, DateStamp) {
    EXPECT_EQ(dateStamp(2024, 3, 5), L"20240305");
    EXPECT_EQ(dateStamp(2026, 12, 31), L"20261231");
    EXPECT_EQ(dateStamp(999, 1, 1), L"09990101");
}

}  // namespace

// A failed check with a failure text is logged as no reply; with an empty one, the reply came but
// held no usable version.
TEST(UpdateCheckLogLine, NamesTheTriggerAndTheOutcome) {
    struct {
        bool manual;
        int result;
        const char* version;
        const char* failure;
        const char* line;
    } cases[] = {
        {false, kUpdateUpToDate, VANTREL_VERSION_TEXT, "",
         "update check (daily): up to date, newest is " VANTREL_VERSION_TEXT},
        {true, kUpdateNewer, "1.8.0", "", "update check (asked for): version 1.8.0 is available"},
        {false, kUpdateFailed, "", "code 12029: cannot connect",
         "update check (daily): failed, no reply (code 12029: cannot connect)"},
        {true, kUpdateFailed, "", "", "update check (asked for): failed, the reply had no usable version"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(updateCheckLogLine(c.manual, c.result, c.version, c.failure), c.line);
    }
}
