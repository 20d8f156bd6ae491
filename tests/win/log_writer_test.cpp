// The log writer against the real file system of the Wine prefix: order, format, turn-over
// at the size limit, and files it cannot write.
#include "system/log_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "base/error_text_win.h"
#include "system/log_rules.h"
#include "tests/win/test_files.h"

namespace {

// The log the tests start and stop, kept for the whole run as the program keeps its own.
LogWriter testLog;

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class LogWriter : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"vantrel-log-test\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        clean();
    }
    void TearDown() override {
        stopLog();
        clean();
        RemoveDirectoryW(folder.c_str());
    }
    void clean() {
        for (const std::wstring& path : {log(), old()}) {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    }
    std::wstring log() const { return folder + L"vantrel.log"; }
    std::wstring old() const { return folder + L"vantrel.log.1"; }
    std::wstring folder;
};

TEST_F(LogWriter, AppendsStampedUtf8LinesInOrderAndDropsAfterStop) {
    writeFile(log(), "earlier line\r\n");
    // Without a trailing backslash the folder is still taken as a folder.
    startLog(testLog, folder.substr(0, folder.size() - 1));
    EXPECT_EQ(logFolder(), folder);
    logEvent(std::string("start"));
    logEvent(std::wstring(L"radio IC-7300 \u00e9\u20ac"));
    logEvent(std::string("two\r\nlines"));
    stopLog();
    logEvent(std::string("after the stop"));
    const std::string text = readFile(log());
    const std::regex expected(
        "earlier line\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  start\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  radio IC-7300 \xC3\xA9\xE2\x82\xAC\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  two  lines\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // The stamp is the local time.
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    char year[8];
    snprintf(year, sizeof year, "%04d-", now.wYear);
    EXPECT_NE(text.find(year), std::string::npos);
}

// The keys handed to the log never reach the file in any form, nor does a URL's query; a key
// handed before (one that Save replaced) stays hidden.
TEST_F(LogWriter, HidesTheKeysItIsHandedInEveryFormAndUrlQueries) {
    startLog(testLog, folder);
    hideInLog({"first key +/= x"});
    hideInLog({"Ab+c/d=e f9Gh", "other-key-0123"});
    logEvent(std::string("typed Ab+c/d=e f9Gh."));
    logEvent(std::string("encoded Ab%2bc%2Fd%3De%20f9Gh."));
    logEvent(std::string("form-encoded Ab%2Bc%2Fd%3De+f9Gh."));
    logEvent(std::string("UTF-16 ") + std::string("o\0t\0h\0e\0r\0-\0k\0e\0y\0", 18) + ".");
    logEvent(std::string("post to https://wp.example.org/board?key=abc&id=7 failed"));
    logEvent(std::string("an older key: first key +/= x"));
    stopLog();
    const std::string text = readFile(log());
    for (const char* line : {"  typed [hidden].\r\n", "  encoded [hidden].\r\n",
                             "  form-encoded [hidden].\r\n", "  UTF-16 [hidden].\r\n",
                             "  post to https://wp.example.org/board?\xE2\x80\xA6 (12 characters) failed\r\n",
                             "  an older key: [hidden]\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(LogWriter, TurnsOverAtOneMebibyteKeepingOneOldFile) {
    writeFile(old(), "the oldest file goes\r\n");
    // Room for less than one line.
    const std::string filler(kLogRotateBytes - 10, 'f');
    writeFile(log(), filler);
    startLog(testLog, folder);
    for (int i = 0; i < 3; ++i) logEvent("line " + std::to_string(i));
    stopLog();
    EXPECT_EQ(readFile(old()), filler);
    const std::string current = readFile(log());
    EXPECT_NE(current.find("line 0\r\n"), std::string::npos);
    EXPECT_NE(current.find("line 2\r\n"), std::string::npos);
    EXPECT_LT(current.size(), 200u);
}

TEST_F(LogWriter, AFileItCannotOpenOrAMissingFolderNeverStopsTheCaller) {
    writeFile(log(), "kept\r\n");
    // Held without sharing, as a stuck virus scanner would: no write can open it. (A read-only
    // attribute means nothing to Wine running as root.)
    HANDLE holder = CreateFileW(log().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    startLog(testLog, folder);
    // Far more than the queue holds: the excess is dropped, never waited for.
    for (size_t i = 0; i < 3 * kLogQueueLines; ++i) logEvent(std::string("not written"));
    stopLog();
    CloseHandle(holder);
    EXPECT_EQ(readFile(log()), "kept\r\n");

    const std::wstring missing = folder + L"no such folder\\";
    startLog(testLog, missing);
    logEvent(std::string("nowhere to go"));
    stopLog();
    EXPECT_FALSE(exists(missing));
}

// "code N: text", the text being the system's own message for the code, with no line break
// or full stop at its end. A word of each text is enough to show that the right message table
// was asked.
void expectDescribed(unsigned long code, const char* word) {
    const std::string text = describeSystemError(code);
    const std::string head = "code " + std::to_string(code) + ": ";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    const std::string message = text.substr(head.size());
    ASSERT_FALSE(message.empty()) << code;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(message.back(), '.') << text;
    std::string lower;
    for (char ch : message) lower.push_back(static_cast<char>(tolower(static_cast<unsigned char>(ch))));
    EXPECT_NE(lower.find(word), std::string::npos) << text;
}

// WinHTTP's own message for a code, as its module holds it; empty when it holds none (Wine's
// holds none).
std::string winHttpModuleText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
        GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    for (DWORD i = 0; text && i < length; ++i) out.push_back(static_cast<char>(text[i]));
    if (text) LocalFree(text);
    return out;
}

TEST_F(LogWriter, DescribesWindowsWinsockAndWinHttpErrors) {
    expectDescribed(ERROR_ACCESS_DENIED, "denied");
    expectDescribed(10061, "refused");  // WSAECONNREFUSED
    // A code the system has no text for is still named.
    EXPECT_EQ(describeSystemError(0xFFFFFFF0u), "code 4294967280");
    // WinHTTP's codes (12000 and up) take their texts from WinHTTP's own table, where there is
    // one; the system's table would give none.
    LoadLibraryW(L"winhttp.dll");
    const std::string timeout = describeSystemError(12002);  // ERROR_WINHTTP_TIMEOUT
    if (winHttpModuleText(12002).empty()) {
        EXPECT_EQ(timeout, "code 12002");
    } else {
        expectDescribed(12002, "time");
    }
}

}  // namespace

namespace {

uint64_t sizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(LogWriter, AFailedTurnOverCutsTheLogBackInPlaceAndItNeverPassesTwoMebibytes) {
    // A viewer holds a file open for reading without delete sharing: the one it holds cannot be
    // replaced or renamed. (A read-only attribute alone means nothing to Wine running as root.)
    struct Case {
        const char* name;
        bool oldHeld;  // vantrel.log.1, read-only: the turn-over cannot replace it
        bool logHeld;  // vantrel.log: it cannot be renamed
    } cases[] = {
        {"old_file_held_read_only", true, false},
        {"log_held_without_delete_sharing", false, true},
    };
    const std::string cutBack =
        "Log cut back and restarted here: it could not be turned over to vantrel.log.1 (code ";
    const std::string message(kLogMessageBytes, 'm');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        writeFile(old(), "the old file stays\r\n");
        std::vector<HANDLE> viewers;
        if (c.oldHeld) {
            ASSERT_TRUE(SetFileAttributesW(old().c_str(), FILE_ATTRIBUTE_READONLY));
            viewers.push_back(CreateFileW(old().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (c.logHeld) {
            viewers.push_back(CreateFileW(log().c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        ASSERT_NE(viewers.front(), INVALID_HANDLE_VALUE);
        // Some 3 MiB of lines, in runs the queue holds whole; the file is measured after each.
        uint64_t largest = 0;
        size_t lines = 0;
        for (int run = 0; run < 11; ++run) {
            startLog(testLog, folder);
            for (size_t i = 0; i < kLogQueueLines / 2; ++i) logEvent(message);
            stopLog();
            lines += kLogQueueLines / 2;
            largest = std::max(largest, sizeOf(log()));
        }
        for (HANDLE viewer : viewers) CloseHandle(viewer);
        ASSERT_GT(lines * (message.size() + 27), 3u * 1024 * 1024);
        EXPECT_LE(largest, kLogMostBytes);
        EXPECT_LE(largest, kLogRotateBytes);
        const std::string text = readFile(log());
        // Restarted in place: the reason opens the file, once, and the lines go on after it.
        EXPECT_EQ(text.find(cutBack), 25u) << text.substr(0, 300);
        EXPECT_EQ(occurrences(text, cutBack), 1u);
        EXPECT_NE(text.find(message + "\r\n"), std::string::npos);
        EXPECT_GT(text.size(), 100u * message.size());
        const std::string oldText = readFile(old());
        EXPECT_TRUE(oldText == "the old file stays\r\n") << oldText.size() << " bytes";
        SetFileAttributesW(old().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
