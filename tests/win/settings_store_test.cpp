// The settings store against the real profile functions and DPAPI of the Wine prefix.
#include "settings/settings_store_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "settings/settings.h"
#include "system/log_win.h"
#include "tests/win/test_files.h"

namespace {

// Checks that settings survive loading, saving and failure on actual files, using the platform's
// profile and key protection functions. The fixture clears the settings file and its ".tmp" copy
// before and after each test, so a test starts with no file and either lets the first load create
// one or writes its own bytes. From there most tests change the settings in memory, save, and load
// again to compare. The others look at the bytes or text on disk, at the copy being gone, or at
// the results of saves made to fail. All tests use the same two paths, so they must not run at the
// same time in one profile.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        path = settingsFilePath();
        copy = path + L".tmp";
        // The attributes are reset first because DeleteFileW refuses a read-only file, which is
        // what a test that stops early can leave behind. Failures are ignored, as usually one or
        // both files do not exist.
        for (const std::wstring& file : {path, copy}) {
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        }
        settings = Settings();
    }
    void TearDown() override {
        for (const std::wstring& file : {path, copy}) {
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        }
    }
    // True for a folder as well as a file, since attributes can be read for both.
    bool exists(const std::wstring& file) const {
        return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::wstring path;
    std::wstring copy;
    Settings settings;
};

// The sections and keys in the order the save rules write them (their order is the rules'
// fact, tested in tests/core/settings_rules_test.cpp).
std::vector<std::pair<std::string, std::string>> keysInWriteOrder() {
    std::vector<std::pair<std::string, std::string>> keys;
    IniWriter writer;
    writer.write = [&keys](const wchar_t* section, const wchar_t* key, const std::wstring&) {
        // Narrows each wide character to one char, which is right only while section and key names
        // are ASCII.
        keys.emplace_back(std::string(section, section + wcslen(section)),
                          std::string(key, key + wcslen(key)));
        // Reports success so that the save goes on to its next key.
        return true;
    };
    writer.protect = [](const std::wstring& clear) { return clear; };
    saveSettingsTo(Settings(), writer);
    return keys;
}

// SetUp removed the file, so this load has to create it. Both sides are reduced to section headers
// and key names, one a line, and compared as text.
TEST_F(SettingsStore, FirstLoadWritesEveryKeyInSectionOrder) {
    loadSettings(path, settings);
    EXPECT_NE(path.find(L"\\Vantrel\\settings.ini"), std::wstring::npos);
    const std::string file = readSettingsText(path);
    // Each key under its section header, in the rules' order, and nothing else.
    std::string expectedLayout;
    std::string section;
    for (const auto& [keySection, key] : keysInWriteOrder()) {
        // A header is added only when the section changes. If the rules came back to an earlier
        // section, the header would be expected twice and the comparison would fail, because the
        // profile functions keep adding to the section that is already there.
        if (keySection != section) expectedLayout += "[" + keySection + "]\n";
        section = keySection;
        expectedLayout += key + "\n";
    }
    std::string layout;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start);
        // A last line without a line break ends at the end of the text; start then moves past the
        // size and the loop stops.
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(start, end - start);
        // Headers stay whole and key lines are cut at the equals sign, so "port=12060" becomes
        // "port". Blank lines are dropped and do not count as a difference.
        if (!line.empty()) layout += (line[0] == '[' ? line : line.substr(0, line.find('='))) + "\n";
        start = end + 2;
    }
    EXPECT_EQ(layout, expectedLayout);
    EXPECT_NE(file.find("port=12060"), std::string::npos);
    EXPECT_NE(file.find("url=https://dashboard.example.com"), std::string::npos);
}

TEST_F(SettingsStore, LoadRulesOnTheRealFile) {
    std::string longValue(1500, 'x');
    writeFile(path,
              "[corvanta]\r\ninterval=10\r\n[wp]\r\ninterval=45\r\n[udp]\r\nenabled=2\r\n"
              "[hrd]\r\nhost=\r\ninterval=0\r\nmycall=" + longValue + "\r\n");
    loadSettings(path, settings);
    // Numbers the rules do not accept are replaced on load: 10 becomes 30 here, 45 becomes 5 for
    // the next section, and 0 becomes 5 for the rig.
    EXPECT_EQ(settings.corvanta.intervalSeconds, 30);
    EXPECT_EQ(settings.wp.intervalSeconds, 5);
    EXPECT_EQ(settings.rigInterval, 5);
    EXPECT_TRUE(settings.loggerEnabled);
    // The key is present with nothing after the equals sign, so the empty text is the value.
    EXPECT_EQ(settings.rigHost, L"");
    EXPECT_EQ(settings.rigMycall, std::wstring(1500, L'x'));
    // The file existed, so nothing was written back yet.
    EXPECT_EQ(readSettingsText(path).find("[app]"), std::string::npos);
    saveSettings(path, settings);
    EXPECT_NE(readSettingsText(path).find("enabled=1"), std::string::npos);
}

// A key typed into the file by hand is accepted as it stands, and the next save replaces it with
// its protected form. The second load then has to unprotect it to get the same text.
TEST_F(SettingsStore, ClearTextKeyIsStoredProtectedByTheNextSave) {
    writeFile(path, "[corvanta]\r\napi_key=my-secret-key-123\r\n[wp]\r\napi_key=\r\n");
    loadSettings(path, settings);
    EXPECT_EQ(settings.corvanta.apiKey, L"my-secret-key-123");
    EXPECT_EQ(settings.wp.apiKey, L"");
    saveSettings(path, settings);
    const std::string file = readSettingsText(path);
    EXPECT_EQ(file.find("my-secret-key-123"), std::string::npos);
    // A DPAPI blob begins with the byte 01. Its top six bits are zero, and Base64 writes six zero
    // bits as "A".
    EXPECT_NE(file.find("api_key=A"), std::string::npos);  // Base64 of a DPAPI blob
    // Clears the key in memory, so the check below can pass only on what the file gives back.
    settings = Settings();
    loadSettings(path, settings);
    EXPECT_EQ(settings.corvanta.apiKey, L"my-secret-key-123");
}

TEST_F(SettingsStore, ProtectRoundTripsUnicodeAndRejectsForeignText) {
    const std::wstring key = L"kl\u00e9 \u20ac \u65e5\u672c";
    const std::wstring stored = protectApiKey(key);
    ASSERT_FALSE(stored.empty());
    std::wstring clear;
    ASSERT_TRUE(unprotectApiKey(stored, clear));
    EXPECT_EQ(clear, key);
    // One text is well-formed Base64 and the other is plain words. Neither holds a blob, so both
    // must be reported as failures.
    EXPECT_FALSE(unprotectApiKey(L"bm10NOYzUlusGy==", clear));
    EXPECT_FALSE(unprotectApiKey(L"plain key", clear));
}

TEST_F(SettingsStore, NewFileIsUtf16AndKeepsAnyText) {
    loadSettings(path, settings);
    // The bytes FF FE mark UTF-16. The wide profile functions write Unicode only to a file that
    // already starts with them, so the mark has to be there before the first key is written.
    ASSERT_EQ(readFile(path).compare(0, 2, "\xFF\xFE"), 0);
    // The last character lies outside the 16-bit range and takes two wchar_t on Windows, so a
    // surrogate pair has to survive too.
    settings.wp.id = L"\u00c6r\u00f8-7 \u65e5\u672c \U0001F4E1";
    settings.rigOperator = L"\u0141ukasz";
    EXPECT_TRUE(saveSettings(path, settings));
    EXPECT_EQ(readFile(path).compare(0, 2, "\xFF\xFE"), 0);
    settings = Settings();
    loadSettings(path, settings);
    EXPECT_EQ(settings.wp.id, L"\u00c6r\u00f8-7 \u65e5\u672c \U0001F4E1");
    EXPECT_EQ(settings.rigOperator, L"\u0141ukasz");
}

TEST_F(SettingsStore, AnsiFileIsReadAndConvertedAtItsNextSave) {
    // The same text in two encodings: the u with two dots is the single byte FC in the first and
    // C3 BC in the second. The ANSI case relies on a system code page such as 1252, where FC is
    // that letter.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"ANSI", "[wp]\r\nid=M\xFCller-7\r\nurl=http://x.example/\xE9\r\n[udp]\r\nport=5000\r\n"},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF[wp]\r\nid=M\xC3\xBCller-7\r\nurl=http://x.example/\xC3\xA9\r\n[udp]\r\n"
         "port=5000\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.file);
        settings = Settings();
        loadSettings(path, settings);
        // Only the ANSI case starts with a bracket; the other starts with EF. For the marked file,
        // just the port is checked after this first load, and the assignments below give both
        // cases the same text to save.
        if (c.file[0] == '[') {
            EXPECT_EQ(settings.wp.id, L"M\u00fcller-7");
            EXPECT_EQ(settings.wp.url, L"http://x.example/\u00e9");
        }
        EXPECT_EQ(settings.loggerPort, 5000);
        EXPECT_EQ(readFile(path), c.file) << "loading alone leaves the file as it is";
        settings.wp.id = L"M\u00fcller-7";
        settings.wp.url = L"http://x.example/\u00e9";
        settings.rigMycall = L"\u65e5\u672c";
        EXPECT_TRUE(saveSettings(path, settings));
        // readFile gives the raw bytes, for checking the mark, while readSettingsText gives text
        // that can be searched with narrow strings.
        const std::string saved = readFile(path);
        EXPECT_EQ(saved.compare(0, 2, "\xFF\xFE"), 0);
        const std::string text = readSettingsText(path);
        EXPECT_EQ(text.find("[wp]\r\n"), 0u) << "converted in place, its order kept";
        settings = Settings();
        loadSettings(path, settings);
        EXPECT_EQ(settings.wp.id, L"M\u00fcller-7");
        EXPECT_EQ(settings.wp.url, L"http://x.example/\u00e9");
        EXPECT_EQ(settings.rigMycall, L"\u65e5\u672c");
        EXPECT_EQ(settings.loggerPort, 5000);
        EXPECT_FALSE(exists(copy));
    }
}

// Two kinds of stored text that are not this user's blobs: one with the blob header loads as empty
// and is flagged lost, one without it is taken as a clear-text key.
TEST_F(SettingsStore, ProtectedKeyFromElsewhereLoadsEmptyAndIsRecognised) {
    const std::wstring mine = protectApiKey(L"k");
    ASSERT_FALSE(mine.empty());
    EXPECT_TRUE(looksLikeProtectedKey(mine)) << "this system's blobs carry the header";
    // A blob whose encrypted part is garbage: the same header, but it cannot unprotect.
    std::string foreign(mine.begin(), mine.begin() + 40);
    foreign += std::string(40, 'Q');
    writeFile(path, "[corvanta]\r\napi_key=" + foreign + "\r\n[wp]\r\napi_key=plain-key\r\n");
    loadSettings(path, settings);
    EXPECT_EQ(settings.corvanta.apiKey, L"");
    EXPECT_TRUE(settings.corvanta.apiKeyLost);
    EXPECT_EQ(settings.wp.apiKey, L"plain-key");
    EXPECT_FALSE(settings.wp.apiKeyLost);
}

TEST_F(SettingsStore, ValuesOfAnyLengthAreReadWhole) {
    // Lengths around each size the read buffer takes on its way up, and far beyond.
    const size_t lengths[] = {0,    1,    1021, 1022, 1023,  1024,  1025, 2047,
                              4094, 4095, 4096, 4097, 16383, 16384, 70000};
    std::string file = "[t]\r\n";
    for (size_t length : lengths) {
        std::string value;
        // The letters repeat every 26 places, so position 1024 must hold "k" (1024 % 26 = 10).
        // Text lost or doubled where the buffer grows shows up as a wrong letter or a wrong
        // length.
        for (size_t i = 0; i < length; ++i) value.push_back(static_cast<char>('a' + i % 26));
        file += "k" + std::to_string(length) + "=" + value + "\r\n";
    }
    writeFile(path, file);
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::wstring key = L"k" + std::to_wstring(length);
        // The default is seven characters long, so the length check for k0 also proves that a
        // present but empty key reads as empty and not as the default.
        const std::wstring value = readIniString(path, L"t", key.c_str(), L"missing");
        ASSERT_EQ(value.size(), length);
        for (size_t i = 0; i < length; ++i) {
            if (value[i] != static_cast<wchar_t>(L'a' + i % 26)) {
                ADD_FAILURE() << "differs at " << i;
                // One report per value is enough; a shifted value would otherwise fail at
                // thousands of positions.
                break;
            }
        }
    }
    EXPECT_EQ(readIniString(path, L"t", L"absent", L"missing"), L"missing");
}

TEST_F(SettingsStore, LongKeysAndUrlSurviveASaveAndALoad) {
    const struct {
        size_t key;
        size_t url;
    } cases[] = {{1, 2000}, {64, 30}, {300, 1023}, {1000, 1024}, {4000, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        settings = Settings();
        // The cycle includes plus, slash and equals, which are Base64 characters, and equals also
        // separates key from value in the file.
        for (size_t i = 0; i < c.key; ++i) settings.corvanta.apiKey.push_back(L"Kk9+/="[i % 6]);
        // One character longer than the other key and not pure ASCII, so the two sections cannot
        // be mixed up unnoticed.
        settings.wp.apiKey = settings.corvanta.apiKey + L"\u20ac";
        settings.wp.url = L"https://wp.example/" + std::wstring(c.url, L'u');
        ASSERT_TRUE(saveSettings(path, settings));
        Settings loaded;
        loadSettings(path, loaded);
        EXPECT_EQ(loaded.corvanta.apiKey, settings.corvanta.apiKey);
        EXPECT_EQ(loaded.wp.apiKey, settings.wp.apiKey);
        EXPECT_FALSE(loaded.corvanta.apiKeyLost);
        EXPECT_FALSE(loaded.wp.apiKeyLost);
        EXPECT_EQ(loaded.wp.url, settings.wp.url);
    }
}

// A key that cannot be unprotected loads as empty, so a plain save would wipe it. While apiKeyLost
// is set, the save has to leave the stored text as it was.
TEST_F(SettingsStore, ForeignKeyIsKeptBySavesUntilANewOneIsTyped) {
    const std::wstring mine = protectApiKey(L"k");
    std::string foreign(mine.begin(), mine.begin() + 40);
    foreign += std::string(40, 'Q');
    writeFile(path, "[corvanta]\r\napi_key=" + foreign + "\r\n[wp]\r\napi_key=\r\n");
    loadSettings(path, settings);
    ASSERT_TRUE(settings.corvanta.apiKeyLost);
    settings.loggerPort = 5001;
    EXPECT_TRUE(saveSettings(path, settings));
    std::string text = readSettingsText(path);
    // The line break is part of the search, so the stored text must be there in full with nothing
    // added after it.
    EXPECT_NE(text.find("api_key=" + foreign + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("port=5001"), std::string::npos);

    settings.corvanta.apiKey = L"typed";
    // The flag is cleared together with setting the key; in that state the save writes the new key
    // over the foreign text.
    settings.corvanta.apiKeyLost = false;
    EXPECT_TRUE(saveSettings(path, settings));
    text = readSettingsText(path);
    EXPECT_EQ(text.find(foreign), std::string::npos);
    Settings loaded;
    loadSettings(path, loaded);
    EXPECT_EQ(loaded.corvanta.apiKey, L"typed");
}

TEST_F(SettingsStore, SaveWritesOverAStaleCopyAndKeepsUnknownKeys) {
    writeFile(path, "[udp]\r\nport=5000\r\nfuture=kept\r\n[later]\r\nx=1\r\n");
    // Half a copy, as a crash during an earlier save leaves it: never read, written over.
    writeFile(copy, std::string("\xFF\xFE[\0u\0d\0p\0]\0\r\0\n\0p\0o\0r\0t\0=\0" "9", 27));
    loadSettings(path, settings);
    EXPECT_EQ(settings.loggerPort, 5000);
    settings.rigMycall = L"QX7KB";
    ASSERT_TRUE(saveSettings(path, settings));
    EXPECT_FALSE(exists(copy));
    const std::string text = readSettingsText(path);
    EXPECT_NE(text.find("future=kept"), std::string::npos);
    EXPECT_NE(text.find("[later]\r\nx=1"), std::string::npos);
    EXPECT_NE(text.find("mycall=QX7KB"), std::string::npos);
    EXPECT_LT(text.find("[udp]"), text.find("[corvanta]")) << "the file's own order is kept";

    ASSERT_TRUE(saveSettingsKey(path, L"app", L"update_last", L"20240102"));
    EXPECT_FALSE(exists(copy));
    const std::string after = readSettingsText(path);
    // The full save already wrote update_last with an empty value, so filling in the date adds
    // exactly its eight digits and no new line.
    EXPECT_EQ(after.size(), text.size() + 8);
    EXPECT_NE(after.find("update_last=20240102"), std::string::npos);
    EXPECT_NE(after.find("future=kept"), std::string::npos);
}

// One key by its schema row: written as a Save writes it, every other key kept; keys the
// schema does not list and API keys are refused and leave the file alone.
TEST_F(SettingsStore, OneSchemaKeyIsWrittenAsASaveWritesIt) {
    loadSettings(path, settings);
    settings.updateLast = L"20240315";
    settings.updateSkip = L"9.9.9";
    settings.rigPort = 4532;
    settings.loggerEnabled = false;
    // Set in memory but never asked to be saved. The single-key saves must not carry it along,
    // which the empty key after the reload confirms.
    settings.corvanta.apiKey = L"never alone";
    ASSERT_TRUE(saveSetting(path, settings, L"app", L"update_last"));
    ASSERT_TRUE(saveSetting(path, settings, L"app", L"update_skip"));
    ASSERT_TRUE(saveSetting(path, settings, L"hrd", L"port"));
    ASSERT_TRUE(saveSetting(path, settings, L"udp", L"enabled"));
    const std::string before = readSettingsText(path);
    // Refusals are compared against the text taken just before, so a refused key must not change
    // the file at all.
    EXPECT_FALSE(saveSetting(path, settings, L"corvanta", L"api_key"));
    EXPECT_FALSE(saveSetting(path, settings, L"app", L"no_such_key"));
    EXPECT_EQ(readSettingsText(path), before);
    EXPECT_FALSE(exists(copy));

    Settings loaded;
    loadSettings(path, loaded);
    EXPECT_EQ(loaded.updateLast, L"20240315");
    EXPECT_EQ(loaded.updateSkip, L"9.9.9");
    EXPECT_EQ(loaded.rigPort, 4532);
    EXPECT_FALSE(loaded.loggerEnabled);
    EXPECT_TRUE(loaded.corvanta.apiKey.empty());
    EXPECT_EQ(loaded.loggerPort, settings.loggerPort);
}

// Two ways for a save to fail: the settings file is read-only, or the copy cannot be created.
// Either way the bytes must stay the same, including the protected old key.
TEST_F(SettingsStore, FailedSaveLeavesTheFileAsItWas) {
    loadSettings(path, settings);
    settings.corvanta.apiKey = L"old key";
    ASSERT_TRUE(saveSettings(path, settings));
    const std::string before = readFile(path);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    settings.corvanta.apiKey = L"new key";
    settings.loggerPort = 5002;
    EXPECT_FALSE(saveSettings(path, settings));
    EXPECT_FALSE(saveSettingsKey(path, L"app", L"update_last", L"20240102"));
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(exists(copy));

    // A folder in the copy's place: the copy cannot be written.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The read-only attribute was taken off first, so this failure comes from the folder alone.
    ASSERT_TRUE(CreateDirectoryW(copy.c_str(), nullptr));
    EXPECT_FALSE(saveSettings(path, settings));
    EXPECT_EQ(readFile(path), before);
    // Removed here because DeleteFileW in TearDown does not delete folders, and one left behind
    // would make later saves fail.
    RemoveDirectoryW(copy.c_str());
}

// A disk that fills up during a save: the profile function fails from some key on, or every
// key is written and the flush fails. The file stays whole and as it was, the copy goes, and
// the save says it failed (its result, and the log).
TEST_F(SettingsStore, ASaveOnAFullDiskKeepsTheOldFileWholeAndSaysSo) {
    const std::wstring logPath = folderOf(path) + L"vantrel.log";
    // An older log would add its own lines to the counts below.
    DeleteFileW(logPath.c_str());
    static LogWriter log;  // as the program's, it outlives every line queued to it
    startLog(log, folderOf(path));
    loadSettings(path, settings);
    settings.corvanta.apiKey = L"old key";
    ASSERT_TRUE(saveSettings(path, settings));
    const std::string before = readFile(path);
    settings.corvanta.apiKey = L"new key";
    settings.loggerPort = 5003;
    settings.wp.url = L"https://wp.example/new";

    // The real functions are kept so that the replacements can pass calls on until the chosen
    // point of failure.
    const SettingsFileWriting real = settingsFileWriting();
    const int keys = static_cast<int>(kSettingsSchemaSize);
    struct Case {
        int keysWritten;  // the profile writes that succeed before the disk is full
        bool flushFails;
    };
    // Four cases fail at a key: the first, the second, one halfway and the last. In the fifth
    // every key is written and only the flush fails, which works only if a save writes exactly
    // kSettingsSchemaSize keys.
    const Case cases[] = {{0, false}, {1, false}, {keys / 2, false}, {keys - 1, false},
                          {keys, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysWritten);
        int written = 0;
        SettingsFileWriting full = real;
        full.writeKey = [&](const std::wstring& file, const wchar_t* section, const wchar_t* key,
                            const std::wstring& value) {
            if (written >= c.keysWritten) {
                // The log lines checked below quote the last error, so it has to be set as the
                // real call would set it; ERROR_DISK_FULL is 112.
                SetLastError(ERROR_DISK_FULL);
                return false;
            }
            ++written;
            return real.writeKey(file, section, key, value);
        };
        bool flushed = false;
        full.flush = [&](const std::wstring& file) {
            flushed = true;
            if (!c.flushFails) return real.flush(file);
            SetLastError(ERROR_DISK_FULL);
            return false;
        };
        EXPECT_FALSE(saveSettings(path, settings, full));
        EXPECT_EQ(written, c.keysWritten);
        // A copy not written in full is never flushed, let alone put in place.
        EXPECT_EQ(flushed, c.flushFails);
        EXPECT_EQ(readFile(path), before);
        EXPECT_FALSE(exists(copy));
    }
    // The log is stopped before it is read, because lines are queued and may not have reached the
    // file yet.
    stopLog();
    const std::string logged = readFile(logPath);
    DeleteFileW(logPath.c_str());
    const auto count = [&logged](const std::string& text) {
        size_t n = 0;
        for (size_t at = logged.find(text); at != std::string::npos; at = logged.find(text, at + 1))
            ++n;
        return n;
    };
    // Four cases fail while writing and one while flushing, and each of the five also logs that
    // the file is unchanged.
    EXPECT_EQ(count("settings copy could not be written in full (error 112)"), 4u) << logged;
    EXPECT_EQ(count("settings copy could not be flushed (error 112)"), 1u) << logged;
    EXPECT_EQ(count("settings could not be saved, file unchanged"), 5u) << logged;

    // The disk has room again: the same settings save, and load back.
    ASSERT_TRUE(saveSettings(path, settings));
    Settings loaded;
    loadSettings(path, loaded);
    EXPECT_EQ(loaded.loggerPort, 5003);
    EXPECT_EQ(loaded.corvanta.apiKey, L"new key");
}

// One thread saves a single key while the other saves the whole form, 20 times each. Every save
// must succeed, and neither may lose or double a key of the other.
TEST_F(SettingsStore, WritersAtOnceEachLeaveAWholeFile) {
    loadSettings(path, settings);
    // Written only by the thread and read only after join, so it needs no lock; formSaved stays on
    // the main thread.
    bool allSaved = true;
    std::thread keys([&] {
        for (int i = 0; i < 20; ++i) {
            if (!saveSettingsKey(path, L"app", L"update_last", L"2024010" + std::to_wstring(i % 10)))
                allSaved = false;
        }
    });
    bool formSaved = true;
    // The form side works on its own copy, so the threads share only the path and the file.
    Settings mine = settings;
    for (int i = 0; i < 20; ++i) {
        mine.loggerPort = 6000 + i;
        if (!saveSettings(path, mine)) formSaved = false;
    }
    keys.join();
    EXPECT_TRUE(allSaved);
    EXPECT_TRUE(formSaved);
    EXPECT_FALSE(exists(copy));
    Settings loaded;
    loadSettings(path, loaded);
    // The last form save writes 6000 + 19, and a single-key save after it must keep that port. The
    // final update_last depends on timing and is not checked.
    EXPECT_EQ(loaded.loggerPort, 6019);
    int keysInFile = 0;
    const std::string text = readSettingsText(path);
    // Counting equals signs counts keys, because none of the values here contains one; the API
    // keys are empty, so there is no Base64 padding either.
    for (size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1))
        ++keysInFile;
    EXPECT_EQ(keysInFile, static_cast<int>(kSettingsSchemaSize));
}

TEST_F(SettingsStore, GarbageFileStillLoads) {
    // The length keeps the leading zero byte, which would otherwise end the string at once. 26
    // bytes reach just to the end of "port=abc", so the last line has no line break.
    writeFile(path, std::string("\x00\xff[[[=\r\n==\r\n[udp\r\nport=abc\r\n", 26));
    loadSettings(path, settings);
    // The file has no section for either value, so both must be the defaults.
    EXPECT_EQ(settings.corvanta.intervalSeconds, 30);
    EXPECT_EQ(settings.rigPort, 7809);
}

}  // namespace
