/*
 * Checks the text of the diagnostic report, the picking of the newest log lines, the report's file
 * name and the post history behind the report's post lines. The report tests build Settings with
 * known keys, wrap them in a sample input, compose the whole report and search the resulting
 * string, so they depend on exact wording and CRLF line ends. Settings must outlive the input,
 * which holds a pointer to them. The history tests record attempts into a local PostHistory and
 * read them back, once from two threads at the same time.
 */
#include "app/diagnostic_report.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/text_convert.h"
#include "posting/post_history.h"

namespace {

// Shows as 2026-12-17 15:01:02 in the expected lines and as 20261217-150102 in file names; the
// last field, 345 milliseconds, appears in neither.
const LogTime kNoon = {2026, 12, 17, 15, 1, 2, 345};
// Both keys are 20 characters long, which the expected "(20 characters)" relies on, and neither
// holds a character that URL encoding would change.
const std::string kCvKey = "Cv7f3a9b2c4d5e6f70Zq";
const std::string kWpKey = "wp9X8y7W6v5U4t3S2r1Q";

// The expected lengths further down are those of these values: 13 for cv-station-42 and 4 for
// wp-7. Change one here and its count there must follow.
Settings settingsWithSecrets() {
    Settings s;
    s.corvanta.id = L"cv-station-42";
    s.corvanta.apiKey = utf8ToWide(kCvKey);
    s.wp.id = L"wp-7";
    s.wp.apiKey = utf8ToWide(kWpKey);
    s.wp.url = L"https://wp.example.org/board";
    s.rigMycall = L"QX7KB";
    return s;
}

// Sets both sent and replied, as a status without a reply would make no sense; failure and overran
// keep their defaults.
PostAttempt replied(unsigned long status, int64_t ms) {
    PostAttempt a;
    a.sent = a.replied = true;
    a.httpStatus = status;
    a.milliseconds = ms;
    return a;
}

// Stores the address of s, so the caller keeps s alive until the report is composed. Posts are
// given for kPostCorvanta alone, which leaves the other dashboard to show the "no post since"
// line.
DiagnosticReportInput sampleInput(const Settings& s) {
    DiagnosticReportInput in;
    in.created = kNoon;
    in.version = "1.7.2";
    in.build = "64-bit, GCC 12";
    in.windows = "Windows 10.0 build 19045";
    in.settings = &s;
    in.sources = {{"UDP receiver", "Listening on 127.0.0.1:12060"}, {"test mode", "off"}};
    in.posts[kPostCorvanta] = {{kNoon, replied(200, 143)}};
    in.logLines = {"2026-12-17 15:00:00.000  Vantrel 1.7.2 started"};
    return in;
}

// Whether text holds any run of `run` characters of secret.
bool holdsRunOf(const std::string& text, const std::string& secret, size_t run) {
    // Slides a window of run characters over the secret: 20 characters and a run of 8 give starts
    // 0 to 12. Adding run to i, instead of subtracting it from the size, avoids unsigned
    // wrap-around. A secret shorter than run gives no window and the result false, so a check with
    // such a secret proves nothing.
    for (size_t i = 0; i + run <= secret.size(); ++i) {
        if (text.find(secret.substr(i, run)) != std::string::npos) return true;
    }
    return false;
}

TEST(DiagnosticReport, HoldsEverySectionInOrderAndEverySetting) {
    const Settings s = settingsWithSecrets();
    const std::string report = composeDiagnosticReport(sampleInput(s));
    size_t at = 0;
    for (size_t i = 0; i < kReportSectionCount; ++i) {
        // Each search starts where the previous heading was found, so a heading that comes too
        // early in the report is missed and the assertion fails.
        const size_t found = report.find(std::string(kReportSections[i]) + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << kReportSections[i];
        at = found;
    }
    const size_t settingsAt = report.find(kReportSections[1]);
    const size_t sourcesAt = report.find(kReportSections[2]);
    for (size_t i = 0; i < kSettingsSchemaSize; ++i) {
        const SettingRow& row = kSettingsSchema[i];
        // The line is built from the schema, so a new row is covered without touching this test.
        // The value comes from reportSettingValue itself: this proves that the line is present
        // between the two headings, while the next test checks the values.
        const std::string line = wideToUtf8(row.section) + "." + wideToUtf8(row.key) + " = " +
                                 reportSettingValue(row, s) + "\r\n";
        const size_t found = report.find(line, settingsAt);
        EXPECT_TRUE(found != std::string::npos && found < sourcesAt) << line;
    }
    for (const char* expected :
         {"Version: 1.7.2\r\n", "Build: 64-bit, GCC 12\r\n", "Windows: Windows 10.0 build 19045\r\n",
          "UDP receiver: Listening on 127.0.0.1:12060\r\n", "test mode: off\r\n",
          "2026-12-17 15:01:02  HTTP 200  143 ms\r\n", "(no post since Vantrel started)\r\n",
          "2026-12-17 15:00:00.000  Vantrel 1.7.2 started\r\n",
          "wp.url = https://wp.example.org/board\r\n", "hrd.mycall = QX7KB\r\n"}) {
        EXPECT_NE(report.find(expected), std::string::npos) << expected;
    }
    // With position 0, rfind can match at the very start alone, which makes this a prefix test.
    EXPECT_EQ(report.rfind("Vantrel diagnostic report, saved 2026-12-17 15:01:02", 0), 0u);
}

// API keys and dashboard IDs read as their length; the other settings as saved.
TEST(DiagnosticReport, KeysAndIdsReadAsTheirLength) {
    Settings s = settingsWithSecrets();
    // The key is empty here as in the empty settings; the apiKeyLost flag alone makes the report
    // give the longer explanation.
    Settings lost = s;
    lost.wp.apiKey.clear();
    lost.wp.apiKeyLost = true;
    Settings empty;
    // The settings member is a reference, so s, lost and empty have to be declared before the
    // table and live as long as it.
    const struct {
        const char* what;
        const Settings& settings;
        const wchar_t* section;
        const wchar_t* key;
        std::string shown;
    } cases[] = {
        {"corvanta key", s, L"corvanta", L"api_key", "(20 characters)"},
        {"wp key", s, L"wp", L"api_key", "(20 characters)"},
        {"corvanta id", s, L"corvanta", L"id", "(13 characters)"},
        {"wp id", s, L"wp", L"id", "(4 characters)"},
        {"empty key", empty, L"corvanta", L"api_key", "(empty)"},
        {"empty id", empty, L"wp", L"id", "(empty)"},
        {"lost key", lost, L"wp", L"api_key",
         "(empty: the saved key does not unprotect for this Windows user)"},
        {"url as saved", s, L"wp", L"url", "https://wp.example.org/board"},
        {"flag", s, L"corvanta", L"enabled", "1"},
        {"number", s, L"wp", L"interval", "30"},
        {"choice", s, L"hrd", L"program", "hrd"},
    };
    for (const auto& c : cases) {
        const SettingRow* row = nullptr;
        for (size_t i = 0; i < kSettingsSchemaSize; ++i) {
            // The wstring makes this a comparison of contents; comparing the bare pointers would
            // depend on where the literals are stored.
            if (std::wstring(kSettingsSchema[i].section) == c.section &&
                std::wstring(kSettingsSchema[i].key) == c.key)
                row = &kSettingsSchema[i];
        }
        // Has to be an ASSERT, since the next line dereferences row.
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(reportSettingValue(*row, c.settings), c.shown) << c.what;
    }
    const std::string report = composeDiagnosticReport(sampleInput(s));
    EXPECT_EQ(report.find("cv-station-42"), std::string::npos);
    EXPECT_FALSE(holdsRunOf(report, kCvKey, kReportSecretRun));
    EXPECT_FALSE(holdsRunOf(report, kWpKey, kReportSecretRun));
}

// Nothing logs a key; were a line to carry one (or a piece of 8 characters or more), the report
// would hide it, while shorter pieces and other text stay as they are.
TEST(DiagnosticReport, KeyRunsAnywhereAreHidden) {
    // The x and y around the pieces differ from the key's own neighbouring characters, so the runs
    // are exactly eight and seven long and pin the limit from both sides.
    const struct {
        const char* what;
        std::string line;
        std::string expected;
    } cases[] = {
        {"whole key", "sent " + kCvKey + " ok", "sent [hidden] ok"},
        {"eight of it", "x" + kWpKey.substr(5, 8) + "y", "x[hidden]y"},
        {"seven of it", "x" + kWpKey.substr(5, 7) + "y", "x" + kWpKey.substr(5, 7) + "y"},
        {"two pieces", kCvKey.substr(0, 9) + " and " + kWpKey.substr(10), "[hidden] and [hidden]"},
        {"nothing of it", "UDP receiver listening", "UDP receiver listening"},
    };
    const Settings s = settingsWithSecrets();
    for (const auto& c : cases) {
        EXPECT_EQ(hideSecretRuns(c.line, {kCvKey, kWpKey}), c.expected) << c.what;
        // The same line goes in as a log line and as a source's state, so hiding has to reach both
        // parts of the report.
        DiagnosticReportInput in = sampleInput(s);
        in.logLines = {c.line};
        in.sources = {{"rig", c.line}};
        const std::string report = composeDiagnosticReport(in);
        EXPECT_FALSE(holdsRunOf(report, kCvKey, kReportSecretRun)) << c.what;
        EXPECT_FALSE(holdsRunOf(report, kWpKey, kReportSecretRun)) << c.what;
        EXPECT_NE(report.find(c.expected + "\r\n"), std::string::npos) << c.what;
    }
    // A short key is hidden whole; one of three characters is not looked for at all.
    EXPECT_EQ(hideSecretRuns("key abcde here", {"abcde"}), "key [hidden] here");
    EXPECT_EQ(hideSecretRuns("key abc here", {"abc"}), "key abc here");
    EXPECT_EQ(hideSecretRuns("anything", {""}), "anything");
}

// A key with what a URL must encode travels percent-encoded in the WP URL and form-encoded in
// a line: the URL's query reads as its length and no piece of the key is left in either.
TEST(DiagnosticReport, KeysWrittenEncodedAreHiddenAndQueriesReadAsTheirLength) {
    const std::string key = "Zp+7/kQ= r2Tw+x9";
    // The escapes mix upper and lower case hex (%2B and %2b), so a match must not depend on the
    // case. The form-encoded variant differs in writing the space as a plus sign.
    const std::string percentKey = "Zp%2B7%2FkQ%3D%20r2Tw%2bx9";
    const std::string formKey = "Zp%2B7%2FkQ%3D+r2Tw%2Bx9";
    Settings s = settingsWithSecrets();
    s.wp.apiKey = utf8ToWide(key);
    s.wp.url = utf8ToWide("https://wp.example.org/board?key=" + percentKey);
    DiagnosticReportInput in = sampleInput(s);
    // The second line carries a piece from the middle of the key: 18 encoded characters that stand
    // for 10 of the key, from its first plus sign to the T.
    in.logLines = {"2026-12-17 15:00:00.000  sent api_key=" + formKey + "&x=1",
                   "2026-12-17 15:00:01.000  raw " + percentKey.substr(2, 18) + " end"};
    const std::string report = composeDiagnosticReport(in);
    // The count covers the query after the question mark: 4 characters for "key=" and 26 for the
    // encoded key make 30. The three escaped bytes are an ellipsis in UTF-8.
    EXPECT_NE(report.find("wp.url = https://wp.example.org/board?\xE2\x80\xA6 (30 characters)\r\n"),
              std::string::npos);
    // The rest of the line, &x=1, must survive: hiding ends where the key ends.
    EXPECT_NE(report.find("  sent api_key=[hidden]&x=1\r\n"), std::string::npos);
    EXPECT_NE(report.find("  raw [hidden] end\r\n"), std::string::npos);
    for (const std::string& form : {key, percentKey, formKey})
        EXPECT_FALSE(holdsRunOf(report, form, kReportSecretRun)) << form;
}

TEST(DiagnosticReport, CarriesTheLastLogLinesOnly) {
    const Settings s = settingsWithSecrets();
    DiagnosticReportInput in = sampleInput(s);
    in.logLines.clear();
    for (int i = 0; i < 350; ++i) in.logLines.push_back("line " + std::to_string(i));
    const std::string report = composeDiagnosticReport(in);
    EXPECT_EQ(report.find("line 49\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nline 50\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nline 349\r\n"), std::string::npos);
}

// The current file's lines come last and the older file supplies what is missing from its end: for
// a count of 3 and one current line, o2 and o3 precede a. A line break at the end adds no empty
// line, while an empty line in between counts as one.
TEST(LastLogLines, TakesTheNewestFromBothFiles) {
    const struct {
        const char* what;
        std::string older;
        std::string current;
        size_t count;
        std::vector<std::string> lines;
    } cases[] = {
        {"current holds enough", "o1\r\n", "a\r\nb\r\nc\r\n", 2, {"b", "c"}},
        {"current holds exactly", "o1\r\n", "a\r\nb\r\n", 2, {"a", "b"}},
        {"older fills up", "o1\r\no2\r\no3\r\n", "a\r\n", 3, {"o2", "o3", "a"}},
        {"both too few", "o1\r\n", "a\r\n", 5, {"o1", "a"}},
        {"no files", "", "", 3, {}},
        {"unfinished last line", "", "a\r\nb", 5, {"a", "b"}},
        {"LF only", "", "a\nb\n", 5, {"a", "b"}},
        {"empty line kept", "", "a\r\n\r\nb\r\n", 5, {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lastLogLines(c.older, c.current, c.count), c.lines) << c.what;
    }
}

// Number 1 adds no suffix; from 2 on the number follows the time, which keeps names apart when
// reports share a second.
TEST(ReportFileName, StampedWithTheLocalTimeAndNumberedWithinASecond) {
    EXPECT_EQ(reportFileName(kNoon, 1), L"vantrel-report-20261217-150102.txt");
    EXPECT_EQ(reportFileName(kNoon, 2), L"vantrel-report-20261217-150102-2.txt");
    EXPECT_EQ(reportFileName({2027, 1, 2, 3, 4, 5, 6}, 12), L"vantrel-report-20270102-030405-12.txt");
}

TEST(PostHistory, KeepsTheLastTwentyOfEachDashboard) {
    PostHistory history;
    // The duration doubles as a serial number: of 0 to 24 the last twenty are 5 to 24, oldest
    // first. The single entry for the other dashboard shows that the limits are counted
    // separately.
    for (int i = 0; i < 25; ++i) {
        recordPostResult(history, kPostWp, kNoon, replied(200, i));
    }
    recordPostResult(history, kPostCorvanta, kNoon, replied(500, 7));
    const std::vector<PostHistoryEntry> wp = postResultsOf(history, kPostWp);
    ASSERT_EQ(wp.size(), kPostHistoryLength);
    EXPECT_EQ(wp.front().attempt.milliseconds, 5);
    EXPECT_EQ(wp.back().attempt.milliseconds, 24);
    ASSERT_EQ(postResultsOf(history, kPostCorvanta).size(), 1u);
}

// The Poster's thread records while the window's reads for a report: under the sanitizers'
// thread checker this is the test that the history's lock covers both.
TEST(PostHistory, ReadWhileThePosterRecords) {
    PostHistory history;
    // Even numbers go to one dashboard and odd ones to the other, 1000 each, so both overflow
    // their limit and the last odd one, 1999, ends up newest for kPostWp.
    std::thread poster([&history] {
        for (int i = 0; i < 2000; ++i)
            recordPostResult(history, i % 2 == 0 ? kPostCorvanta : kPostWp, kNoon, replied(200, i));
    });
    for (int i = 0; i < 2000; ++i) {
        // An EXPECT lets the loop go on to the join; leaving the test early would destroy a
        // joinable thread and end the whole program.
        EXPECT_LE(postResultsOf(history, kPostWp).size(), kPostHistoryLength);
    }
    // The join comes before the final checks, which need all 2000 records in place.
    poster.join();
    EXPECT_EQ(postResultsOf(history, kPostWp).back().attempt.milliseconds, 1999);
    EXPECT_EQ(postResultsOf(history, kPostCorvanta).size(), kPostHistoryLength);
}

TEST(PostHistory, LineGivesTimeStatusOrErrorAndDuration) {
    PostAttempt noReply;
    noReply.sent = true;
    noReply.failure = "code 12029: the connection was refused";
    noReply.milliseconds = 2003;
    // This attempt has a reply and status 200, yet overran decides the wording: the line says
    // given up and mentions the status in brackets.
    PostAttempt overran = replied(200, 10002);
    overran.overran = true;
    // A default attempt has sent unset, and its line gives the reason without a duration.
    PostAttempt notSent;
    const struct {
        PostAttempt attempt;
        std::string line;
    } cases[] = {
        {replied(200, 143), "2026-12-17 15:01:02  HTTP 200  143 ms"},
        {replied(500, 80), "2026-12-17 15:01:02  HTTP 500  80 ms"},
        {noReply, "2026-12-17 15:01:02  no reply (code 12029: the connection was refused)  2003 ms"},
        {overran, "2026-12-17 15:01:02  given up after the post deadline (reply began with HTTP "
                  "200)  10002 ms"},
        {notSent, "2026-12-17 15:01:02  not sent (URL, dashboard ID or API key empty)"},
    };
    for (const auto& c : cases) EXPECT_EQ(postHistoryLine({kNoon, c.attempt}), c.line);
}

}  // namespace
