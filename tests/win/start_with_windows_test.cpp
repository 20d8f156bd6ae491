// Runs against the real registry and Startup folder of the test's own Wine prefix; every test
// starts and ends with no "Vantrel" entries there.
#include "system/start_with_windows_win.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both keys are opened under HKEY_CURRENT_USER, and the same value name is used in each, so an
// entry in the second key speaks for the Run value of that name.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The running test executable's own path in quotes. Sync and ticking are expected to register
// exactly this text, because the code under test runs inside this executable.
std::wstring quotedSelf() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return L"\"" + std::wstring(path) + L"\"";
}

// Cuts the first and last character, the two quotes, hence the length less 2.
std::wstring unquotedSelf() {
    const std::wstring q = quotedSelf();
    return q.substr(1, q.size() - 2);
}

// The create flag makes the Startup folder where a fresh prefix has none, so createShortcut can
// put a file there. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
std::wstring shortcutPath() {
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr,
                               SHGFP_TYPE_CURRENT, folder),
              S_OK);
    return std::wstring(folder) + L"\\Vantrel.lnk";
}

// Creates the key if it is missing and replaces an existing value along with its type. The size is
// in bytes. A failed ASSERT leaves only this helper; the calling test goes on.
void setValue(const wchar_t* keyPath, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, L"Vantrel", 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The size counts the terminating null and is in bytes: 518 characters give (518 + 1) * 2 = 1038.
void setRunText(const std::wstring& text, DWORD type = REG_SZ) {
    setValue(kRunKey, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Writes 12 bytes, the first as given and the other eleven zero.
void setApproved(BYTE firstByte) {
    BYTE data[12] = {firstByte};
    setValue(kApprovedKey, REG_BINARY, data, sizeof data);
}

struct StoredValue {
    bool exists = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// A missing key or value comes back with exists false. The first query asks only for the size, the
// second fills the buffer; bytes holds the raw data with its null, so callers can check the exact
// length stored.
StoredValue readValue(const wchar_t* keyPath) {
    StoredValue v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    if (RegQueryValueExW(key, L"Vantrel", nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.bytes.resize(size);
        v.exists = RegQueryValueExW(key, L"Vantrel", nullptr, &v.type, v.bytes.data(), &size) ==
                   ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return v;
}

// The Run value as the program writes it: REG_SZ, the quoted path and its terminating null.
void expectRunIsQuotedSelf() {
    const StoredValue v = readValue(kRunKey);
    ASSERT_TRUE(v.exists);
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ));
    const std::wstring expected = quotedSelf();
    // The length is compared before the text, since reading the bytes as a string stops at the
    // first null and would miss anything stored after it.
    ASSERT_EQ(v.bytes.size(), (expected.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(v.bytes.data())), expected);
}

// Missing keys, values and files are passed over, so this can run on a clean state. Only the named
// value is deleted; the keys and other programs' entries in them stay.
void removeEverything() {
    for (const wchar_t* keyPath : {kRunKey, kApprovedKey}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"Vantrel");
            RegCloseKey(key);
        }
    }
    DeleteFileW(shortcutPath().c_str());
}

// An empty file under the shortcut's name is enough here, since these tests depend on its presence
// and not on what it points to.
void createShortcut() {
    HANDLE file = CreateFileW(shortcutPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

bool shortcutExists() { return GetFileAttributesW(shortcutPath().c_str()) != INVALID_FILE_ATTRIBUTES; }

// Clearing before each test covers entries left by a run that was cut short; clearing after it
// also happens when an ASSERT ends the test early.
class StartWithWindows : public testing::Test {
protected:
    void SetUp() override { removeEverything(); }
    void TearDown() override { removeEverything(); }
};

TEST_F(StartWithWindows, NothingRegisteredReadsOff) {
    EXPECT_EQ(readRunValue(), L"");
    EXPECT_FALSE(legacyShortcutExists());
    EXPECT_FALSE(isStartWithWindowsOn());
    // A start with nothing registered must not register the program by itself.
    syncStartWithWindows();
    EXPECT_FALSE(readValue(kRunKey).exists);
}

TEST_F(StartWithWindows, TickingCreatesQuotedValueAndRemovesOtherEntries) {
    // Starts from an entry that Windows has switched off (0x03) plus a shortcut. Were the entry
    // left in place, the box would still read off after the tick.
    setApproved(0x03);
    createShortcut();
    EXPECT_TRUE(setStartWithWindows(true));
    expectRunIsQuotedSelf();
    EXPECT_FALSE(readValue(kApprovedKey).exists);
    EXPECT_FALSE(shortcutExists());
    EXPECT_TRUE(isStartWithWindowsOn());
}

TEST_F(StartWithWindows, SyncRewritesOtherRegistrationsAndKeepsTheSwitchOff) {
    struct Case {
        const char* label;
        std::wstring stored;
        DWORD type;
    } cases[] = {
        {"old location", L"\"C:\\Old Place\\Vantrel.exe\"", REG_SZ},
        {"current path unquoted", unquotedSelf(), REG_SZ},
        {"case differs", L"\"C:\\OLD\\VANTREL.EXE\"", REG_SZ},
        {"expandable text", L"\"%ProgramFiles%\\Vantrel\\Vantrel.exe\"", REG_EXPAND_SZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture clears only once per test, so each case clears again; otherwise the value
        // rewritten for the previous case would still be there.
        removeEverything();
        setRunText(c.stored, c.type);
        setApproved(0x03);
        createShortcut();
        // The text is read back as stored: %ProgramFiles% in the last case is not expanded.
        EXPECT_EQ(readRunValue(), c.stored);
        syncStartWithWindows();
        expectRunIsQuotedSelf();
        // Windows' own switch-off stays: only the user's tick removes it.
        EXPECT_TRUE(readValue(kApprovedKey).exists);
        EXPECT_FALSE(shortcutExists());
        EXPECT_FALSE(isStartWithWindowsOn());
    }
}

TEST_F(StartWithWindows, SwitchedOffInWindowsIsLeftAloneAtStartAndShownUnchecked) {
    setRunText(quotedSelf());
    setApproved(0x03);
    syncStartWithWindows();
    EXPECT_TRUE(readValue(kApprovedKey).exists);
    EXPECT_FALSE(isStartWithWindowsOn());
    // Ticking the box removes Windows' own switch.
    EXPECT_TRUE(setStartWithWindows(true));
    EXPECT_FALSE(readValue(kApprovedKey).exists);
    EXPECT_TRUE(isStartWithWindowsOn());
}

TEST_F(StartWithWindows, StartupApprovedFirstByteDecides) {
    struct Case {
        // In these cases 0x02 and 0x06 read as on, 0x01 and 0x03 as off. The last case is on
        // despite 0x03, because the shortcut counts by itself.
        BYTE firstByte;
        bool shortcut;
        bool on;
    } cases[] = {
        {0x02, false, true}, {0x03, false, false}, {0x01, false, false},
        {0x06, false, true}, {0x03, true, true},
    };
    for (const Case& c : cases) {
        // The cast prints the byte as a number; streamed as a BYTE it would appear as a character.
        SCOPED_TRACE(testing::Message() << int(c.firstByte) << " shortcut " << c.shortcut);
        removeEverything();
        setRunText(quotedSelf());
        setApproved(c.firstByte);
        if (c.shortcut) createShortcut();
        EXPECT_EQ(isStartWithWindowsOn(), c.on);
    }
}

TEST_F(StartWithWindows, StartupApprovedOtherTypeOrEmptyCountsAsOn) {
    setRunText(quotedSelf());
    // On Windows' little-endian layout this DWORD's first byte is 0x03, which would read as off in
    // a binary value. The result is on, so the type is checked before the byte.
    const DWORD dword = 3;
    setValue(kApprovedKey, REG_DWORD, &dword, sizeof dword);
    EXPECT_TRUE(isStartWithWindowsOn());
    // Replaces the DWORD with a binary value of no bytes, which has no first byte to decide by.
    setValue(kApprovedKey, REG_BINARY, nullptr, 0);
    EXPECT_TRUE(isStartWithWindowsOn());
}

TEST_F(StartWithWindows, LegacyShortcutCountsAndClearingDeletesIt) {
    createShortcut();
    EXPECT_TRUE(legacyShortcutExists());
    EXPECT_TRUE(isStartWithWindowsOn());
    // With no Run value the start-up repair leaves the shortcut alone.
    syncStartWithWindows();
    EXPECT_TRUE(shortcutExists());
    EXPECT_FALSE(readValue(kRunKey).exists);
    // Clearing the box deletes the shortcut too; left behind, it would keep the setting reading
    // on.
    EXPECT_TRUE(setStartWithWindows(false));
    EXPECT_FALSE(shortcutExists());
    EXPECT_FALSE(isStartWithWindowsOn());
}

TEST_F(StartWithWindows, ClearingWithoutValueSucceeds) {
    EXPECT_TRUE(setStartWithWindows(false));
    EXPECT_FALSE(readValue(kRunKey).exists);
}

TEST_F(StartWithWindows, ClearingRemovesValueAndApprovedEntry) {
    setRunText(quotedSelf());
    // The entry is one that reads as on, so clearing must remove it whatever its state.
    setApproved(0x02);
    EXPECT_TRUE(setStartWithWindows(false));
    EXPECT_FALSE(readValue(kRunKey).exists);
    EXPECT_FALSE(readValue(kApprovedKey).exists);
    EXPECT_FALSE(isStartWithWindowsOn());
}

TEST_F(StartWithWindows, CurrentQuotedPathIsNotRewritten) {
    // The stored value carries a few bytes after its terminating null, which the reader never
    // sees and a rewrite would drop: they show whether the start-up sync wrote the value again.
    std::wstring stored = quotedSelf();
    // The null is added explicitly, so that the reader stops after the path and the eight bytes of
    // the four letters lie beyond it.
    stored.push_back(L'\0');
    stored += L"kept";
    setValue(kRunKey, REG_SZ, stored.data(), static_cast<DWORD>(stored.size() * sizeof(wchar_t)));
    setApproved(0x02);
    const StoredValue before = readValue(kRunKey);
    // Checks the premise: the reader must see exactly the current quoted path, or the sync would
    // have cause to rewrite it.
    ASSERT_EQ(readRunValue(), quotedSelf());
    syncStartWithWindows();
    const StoredValue after = readValue(kRunKey);
    ASSERT_TRUE(after.exists);
    EXPECT_EQ(after.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_TRUE(readValue(kApprovedKey).exists);
}

TEST_F(StartWithWindows, UnreadableRunValuesReadEmpty) {
    const DWORD dword = 1;
    // A number is not text, so it reads as empty even though the value exists.
    setValue(kRunKey, REG_DWORD, &dword, sizeof dword);
    EXPECT_EQ(readRunValue(), L"");
    // 519 characters and a null need 1040 bytes, more than the 1038 the reader passes.
    setRunText(std::wstring(519, L'x'));
    // Text that is too long gives an empty result, not a shortened path.
    EXPECT_EQ(readRunValue(), L"");
    // 518 characters and a null fit exactly.
    const std::wstring longest(518, L'y');
    setRunText(longest);
    EXPECT_EQ(readRunValue(), longest);
}

}  // namespace
