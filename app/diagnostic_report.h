// The diagnostic report an operator saves to send when asking for help: what the window
// gathers (version, Windows, settings, each source's state line, the last post results, the
// log's last lines) composed into one text. Platform-free, so that what it holds, and what it
// must never hold (an API key, whole or in part), is tested natively.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "posting/post_history.h"
#include "settings/settings.h"
#include "system/hidden_text.h"
#include "system/log_rules.h"
#include "system/worker_states.h"

// Log lines the report carries, the newest.
constexpr size_t kReportLogLines = 300;
// The shortest run of a key's characters the report hides wherever it would appear, in any of
// the forms a key travels in: the report never holds a key whole or this much of one.
constexpr size_t kReportSecretRun = kSecretRun;

struct ReportSourceLine {
    std::string name;   // UTF-8, as the log names the source
    std::string state;  // its state label's text, UTF-8
};

struct DiagnosticReportInput {
    LogTime created;
    std::string version;  // "1.7.2"
    std::string build;    // how this exe was built
    std::string windows;  // the Windows version it runs on
    const Settings* settings = nullptr;
    std::vector<ReportSourceLine> sources;
    std::vector<PostHistoryEntry> posts[kPostTargetCount];  // oldest first
    std::vector<std::string> logLines;                      // oldest first, without line ends
};

// The whole report, UTF-8 with CRLF line ends: a heading per section, every setting of the
// schema with API keys and dashboard IDs given only as their length, every URL's query string
// given only as its length, and no run of kReportSecretRun characters of either API key
// anywhere, in any form (a log line that held one has it hidden).
std::string composeDiagnosticReport(const DiagnosticReportInput& input);

// The headings of the report's sections, in order, for the tests.
extern const char* const kReportSections[];
extern const size_t kReportSectionCount;

// How one setting reads in the report: as saved, except a dashboard's API key and ID, which
// read as their length ("(12 characters)", "(empty)"), and a URL's query string, which reads
// as "?… (N characters)".
std::string reportSettingValue(const SettingRow& row, const Settings& settings);

// "vantrel-report-20261217-150102.txt" for the first report of a second; the nth (n >= 2)
// of the same second gets "-n" before the extension.
std::wstring reportFileName(const LogTime& time, int nth);

// The last count lines of the log: the current file's, preceded, when it holds fewer, by the
// last of the file it turned over from. Lines end with LF or CRLF; a last line without its end
// (the writer is still at it) counts too.
std::vector<std::string> lastLogLines(const std::string& older, const std::string& current,
                                      size_t count);
