// Each default and the list of offered intervals are written once: loading a file without keys
// gives the default-constructed Settings, and the load rules and the interval combos both take
// the intervals from kOfferedIntervals.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "ui/control_ids.h"
#include "ui/layout_table.h"

namespace {

// The schema's rows, for range-for loops (its size is known only to the rules' file).
std::vector<SettingRow> schemaRows() {
    return std::vector<SettingRow>(kSettingsSchema, kSettingsSchema + kSettingsSchemaSize);
}

std::string rowName(const SettingRow& row) {
    std::wstring name = std::wstring(row.section) + L"." + row.key;
    return std::string(name.begin(), name.end());
}

// Every key missing: readers that answer with the default they are given.
IniReader emptyFile() {
    IniReader r;
    r.readInt = [](const wchar_t*, const wchar_t*, int32_t def) { return def; };
    r.readString = [](const wchar_t*, const wchar_t*, const wchar_t* def) {
        return std::wstring(def);
    };
    r.unprotect = [](const std::wstring&, std::wstring&) { return false; };
    return r;
}

// Compares one schema row's member of two Settings.
void expectRowEqual(const SettingRow& row, const Settings& actual, const Settings& expected) {
    SCOPED_TRACE(rowName(row));
    switch (row.kind) {
        case SettingKind::Flag:
            EXPECT_EQ(row.member.flag(actual), row.member.flag(expected));
            break;
        case SettingKind::Number:
        case SettingKind::Choice:
            EXPECT_EQ(row.member.number(actual), row.member.number(expected));
            break;
        case SettingKind::Text:
            EXPECT_EQ(row.member.text(actual), row.member.text(expected));
            break;
        case SettingKind::ApiKey:
            EXPECT_EQ(row.member.target(actual).apiKey, row.member.target(expected).apiKey);
            EXPECT_EQ(row.member.target(actual).apiKeyLost,
                      row.member.target(expected).apiKeyLost);
            break;
    }
}

// Every member a row names, set to a value that is no default.
void scribbleOverEveryRow(Settings& s) {
    for (const SettingRow& row : schemaRows()) {
        switch (row.kind) {
            case SettingKind::Flag:
                row.member.flag(s) = !row.member.flag(s);
                break;
            case SettingKind::Number:
                row.member.number(s) += 1000;
                break;
            case SettingKind::Choice:
                row.member.number(s) += 1;
                break;
            case SettingKind::Text:
                row.member.text(s) += L"-changed";
                break;
            case SettingKind::ApiKey:
                row.member.target(s).apiKey = L"old key";
                row.member.target(s).apiKeyLost = true;
                break;
        }
    }
    s.corvanta.url = L"https://elsewhere.invalid";
}

TEST(SettingsDefaults, AFileWithoutKeysLoadsAsTheDefaultConstructedSettings) {
    const Settings defaults;
    Settings loaded;
    scribbleOverEveryRow(loaded);
    loadSettingsFrom(loaded, emptyFile());
    for (const SettingRow& row : schemaRows()) {
        expectRowEqual(row, loaded, defaults);
        expectRowEqual(row, defaultSettings(), defaults);
    }
    // Not a key of the file, but the same either way.
    EXPECT_EQ(loaded.corvanta.url, defaults.corvanta.url);
    EXPECT_EQ(defaults.corvanta.url, std::wstring(kCorvantaServiceUrl));
}

TEST(SettingsDefaults, EveryDefaultSurvivesItsOwnLoadRule) {
    // A default that its load rule would change would load as something else when the key is
    // written back: the file saved from defaults loads as the defaults again.
    IniWriter writer;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> file;
    writer.write = [&file](const wchar_t* s, const wchar_t* k, const std::wstring& v) {
        file[{s, k}] = v;
        return true;
    };
    writer.protect = [](const std::wstring& clear) { return clear; };
    ASSERT_TRUE(saveSettingsTo(defaultSettings(), writer));
    IniReader reader = emptyFile();
    reader.readInt = [&file](const wchar_t* s, const wchar_t* k, int32_t def) {
        auto it = file.find({s, k});
        return it == file.end() ? def : parseDecimalInt(it->second);
    };
    reader.readString = [&file](const wchar_t* s, const wchar_t* k, const wchar_t* def) {
        auto it = file.find({s, k});
        return it == file.end() ? std::wstring(def) : it->second;
    };
    Settings loaded;
    scribbleOverEveryRow(loaded);
    loadSettingsFrom(loaded, reader);
    EXPECT_EQ(file.size(), kSettingsSchemaSize);
    for (const SettingRow& row : schemaRows()) expectRowEqual(row, loaded, defaultSettings());
}

std::vector<int> secondsOf(const std::vector<IntervalChoice>& choices) {
    std::vector<int> seconds;
    for (const IntervalChoice& c : choices) seconds.push_back(c.seconds);
    return seconds;
}

TEST(OfferedIntervals, SnapKeepsExactlyTheOfferedOnes) {
    for (const int32_t seconds : kOfferedIntervals) EXPECT_EQ(snapInterval(seconds), seconds);
    for (const int32_t other : {-5, 0, 3, 29, 31, 299, 301, 3600}) {
        EXPECT_EQ(snapInterval(other), kFallbackInterval) << other;
    }
    EXPECT_EQ(snapInterval(kFallbackInterval), kFallbackInterval);
}

TEST(OfferedIntervals, EveryComboListsTheOfferedOnesItsSettingLoadsUnchanged) {
    const std::vector<int> offered(std::begin(kOfferedIntervals), std::end(kOfferedIntervals));
    EXPECT_EQ(secondsOf(intervalChoices(0)), offered);
    // Each combo of the window, and what its setting's load rule does to each of its items.
    const struct {
        int id;
        const wchar_t* section;
        std::function<int32_t(const Settings&)> loaded;
    } combos[] = {
        {kIdCorvantaInterval, L"corvanta",
         [](const Settings& s) { return s.corvanta.intervalSeconds; }},
        {kIdWpInterval, L"wp", [](const Settings& s) { return s.wp.intervalSeconds; }},
        {kIdRigInterval, L"hrd", [](const Settings& s) { return s.rigInterval; }},
    };
    int found = 0;
    for (const ControlEntry& entry : mainWindowLayout(L"https://corvanta.example")) {
        if (entry.kind != ControlKind::IntervalCombo) continue;
        ++found;
        const std::vector<IntervalChoice> choices = intervalChoices(entry.intervalMinimum);
        ASSERT_FALSE(choices.empty()) << entry.id;
        std::vector<int> expected;
        for (const int32_t seconds : kOfferedIntervals) {
            if (seconds >= entry.intervalMinimum) expected.push_back(seconds);
        }
        EXPECT_EQ(secondsOf(choices), expected) << entry.id;
        for (const auto& combo : combos) {
            if (combo.id != entry.id) continue;
            const auto loadStored = [&combo](int32_t stored) {
                IniReader reader = emptyFile();
                reader.readInt = [&](const wchar_t* s, const wchar_t* k, int32_t def) {
                    return std::wstring(s) == combo.section && std::wstring(k) == L"interval"
                               ? stored
                               : def;
                };
                Settings s;
                loadSettingsFrom(s, reader);
                return combo.loaded(s);
            };
            for (const IntervalChoice& choice : choices) {
                EXPECT_EQ(loadStored(choice.seconds), choice.seconds) << entry.id;
            }
            // Nothing loads below the first item: the shortest interval is offered.
            EXPECT_EQ(loadStored(kOfferedIntervals[0]), choices.front().seconds) << entry.id;
            // The default is one of the items, so a fresh form selects it.
            const int32_t byDefault = combo.loaded(defaultSettings());
            EXPECT_EQ(choices[intervalSelection(choices, byDefault)].seconds, byDefault)
                << entry.id;
        }
    }
    EXPECT_EQ(found, 3);
}

}  // namespace
