/*
 * Composes the report text from data its caller has already gathered, and reads no file or window
 * itself. Key and dashboard ID values are cut down to a length while their settings rows are
 * written; the finished text is then masked once more as a whole, so a section added later has to
 * be appended before that last step. lastLogLines and reportFileName stand apart from the
 * composing: the caller uses the first to fill the input's log lines and the second to name the
 * file.
 */
#include "app/diagnostic_report.h"

#include <cstdio>

#include "base/text_convert.h"
#include "posting/post_attempt.h"
#include "settings/dashboards.h"

// The order is tied to the section indexes below and, for the two dashboard headings, to the order
// of the PostTarget values.
const char* const kReportSections[] = {
    "== Vantrel ==",
    "== Settings ==",
    "== Sources ==",
    "== Last posts: Corvanta dashboard ==",
    "== Last posts: WP dashboard ==",
    "== Log, last lines ==",
};
const size_t kReportSectionCount = sizeof kReportSections / sizeof kReportSections[0];

namespace {

constexpr const char* kLineEnd = "\r\n";
// The settings section's own index and the first dashboard's.
constexpr size_t kSettingsSection = 1;
constexpr size_t kSourcesSection = 2;
constexpr size_t kFirstPostsSection = 3;
constexpr size_t kLogSection = 5;

std::string lengthText(size_t characters) {
    if (characters == 0) return "(empty)";
    return "(" + std::to_string(characters) + (characters == 1 ? " character)" : " characters)");
}

// A dashboard's ID names the station to the dashboard, as the key proves it: both read as
// their length. Found by the member the row reads, so a renamed key cannot slip through.
bool isDashboardId(const SettingRow& row) {
    if (row.kind != SettingKind::Text) return false;
    // Only addresses inside this one object are compared, so its values do not matter. Both sides
    // have to look into the same Settings, or the addresses would never match.
    static const Settings probe;
    for (PostTarget t : kPostTargets) {
        if (&row.member.text(probe) == &dashboardOf(probe, t).id) return true;
    }
    return false;
}

// The blank line goes in before every heading once there is text, which includes the first
// section, as the title line precedes it.
void addSection(std::string& out, size_t section) {
    if (!out.empty()) out += kLineEnd;
    out += kReportSections[section];
    out += kLineEnd;
}

void addLine(std::string& out, const std::string& line) {
    out += line;
    out += kLineEnd;
}

}  // namespace

std::string reportSettingValue(const SettingRow& row, const Settings& settings) {
    switch (row.kind) {
        case SettingKind::Flag:
            return row.member.flag(settings) ? "1" : "0";
        case SettingKind::Number:
            return std::to_string(row.member.number(settings));
        case SettingKind::Text:
            if (isDashboardId(row)) return lengthText(row.member.text(settings).size());
            return hideUrlQueries(wideToUtf8(row.member.text(settings)));
        case SettingKind::ApiKey: {
            const DashboardTarget& target = row.member.target(settings);
            // A lost key is reported only while no key is held; once a new one is entered, its
            // length is shown instead.
            if (target.apiKeyLost && target.apiKey.empty())
                return "(empty: the saved key does not unprotect for this Windows user)";
            return lengthText(target.apiKey.size());
        }
        case SettingKind::Choice:
            return wideToUtf8(choiceName(row, row.member.number(settings)));
    }
    return std::string();
}

std::string composeDiagnosticReport(const DiagnosticReportInput& in) {
    std::string out;
    char stamp[64];
    const LogTime& t = in.created;
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    addLine(out, std::string("Vantrel diagnostic report, saved ") + stamp + " (local time)");

    addSection(out, 0);
    addLine(out, "Version: " + in.version);
    addLine(out, "Build: " + in.build);
    addLine(out, "Windows: " + in.windows);

    addSection(out, kSettingsSection);
    // Stays empty without settings: the section is then a bare heading and the final masking has
    // no keys to look for.
    std::vector<std::string> secrets;
    if (in.settings != nullptr) {
        for (size_t i = 0; i < kSettingsSchemaSize; ++i) {
            const SettingRow& row = kSettingsSchema[i];
            addLine(out, wideToUtf8(row.section) + "." + wideToUtf8(row.key) + " = " +
                             reportSettingValue(row, *in.settings));
        }
        for (PostTarget target : kPostTargets)
            secrets.push_back(wideToUtf8(dashboardOf(*in.settings, target).apiKey));
    }

    addSection(out, kSourcesSection);
    for (const ReportSourceLine& source : in.sources) addLine(out, source.name + ": " + source.state);

    for (PostTarget target : kPostTargets) {
        // Target 0 gives section 3 and target 1 gives section 4; a further target would run into
        // the log's heading at 5.
        addSection(out, kFirstPostsSection + static_cast<size_t>(target));
        const std::vector<PostHistoryEntry>& posts = in.posts[target];
        if (posts.empty()) addLine(out, "(no post since Vantrel started)");
        for (const PostHistoryEntry& entry : posts) addLine(out, postHistoryLine(entry));
    }

    addSection(out, kLogSection);
    // With 450 lines, 150 are skipped and 300 written. The comparison comes first because the
    // unsigned subtraction would wrap for a shorter log.
    const size_t skip =
        in.logLines.size() > kReportLogLines ? in.logLines.size() - kReportLogLines : 0;
    for (size_t i = skip; i < in.logLines.size(); ++i) addLine(out, in.logLines[i]);

    // Nothing logs a key; this makes sure no text that came from elsewhere (a log line written
    // before a key was changed, a URL typed with a key in it, a state line) carries one out
    // either.
    return hideSecretRuns(hideUrlQueries(out), secrets);
}

std::wstring reportFileName(const LogTime& t, int nth) {
    wchar_t name[64];
    std::swprintf(name, 64, L"vantrel-report-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    std::wstring text = name;
    // The first report of a second keeps the bare name, so only a repeat carries a number.
    if (nth >= 2) text += L"-" + std::to_wstring(nth);
    return text + L".txt";
}

std::vector<std::string> lastLogLines(const std::string& older, const std::string& current,
                                      size_t count) {
    std::vector<std::string> lines;
    auto splitInto = [](const std::string& text, std::vector<std::string>& into) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // Taken before end is moved to the text's end, as it tells a found LF from none.
            // "a\r\nb" yields "a" and "b"; a final LF adds no empty line, but blank lines in
            // between are kept.
            const size_t next = end == std::string::npos ? text.size() : end + 1;
            if (end == std::string::npos) end = text.size();
            size_t cut = end;
            // The check against start keeps an empty line from looking at the character before it.
            if (cut > start && text[cut - 1] == '\r') --cut;
            into.push_back(text.substr(start, cut - start));
            start = next;
        }
    };
    std::vector<std::string> newer;
    splitInto(current, newer);
    // The older file is split only when the current one falls short. For a count of 300 with 120
    // newer lines, 180 are wanted; of 500 older lines, those from index 320 on go in first, which
    // keeps the result oldest first.
    if (newer.size() < count) {
        std::vector<std::string> before;
        splitInto(older, before);
        const size_t wanted = count - newer.size();
        const size_t from = before.size() > wanted ? before.size() - wanted : 0;
        lines.assign(before.begin() + static_cast<std::ptrdiff_t>(from), before.end());
    }
    const size_t from = newer.size() > count ? newer.size() - count : 0;
    lines.insert(lines.end(), newer.begin() + static_cast<std::ptrdiff_t>(from), newer.end());
    return lines;
}
