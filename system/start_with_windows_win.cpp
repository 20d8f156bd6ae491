#include "system/start_with_windows_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kStartupApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
const wchar_t kValueName[] = L"Vantrel";

std::wstring quotedModulePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return L"\"" + std::wstring(path) + L"\"";
}

// Empty when the Startup folder cannot be determined; the shortcut is then ignored everywhere.
std::wstring legacyShortcutPath() {
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    if (folder[0] == L'\0') return {};
    return std::wstring(folder) + L"\\Vantrel.lnk";
}

// Bit 0 of the first byte of the StartupApproved entry means the user switched the start off
// in Windows' own start-up management.
bool switchedOffInWindows() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    BYTE data[32] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key, kValueName, nullptr, &type, data, &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_BINARY && size != 0 && (data[0] & 1) != 0;
}

}  // namespace

std::wstring readRunValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    // Two bytes more than the size passed in, so the text always ends in a null.
    wchar_t data[520] = {};
    DWORD size = 1038;
    DWORD type = 0;
    const LONG status =
        RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    return std::wstring(data, wcsnlen(data, sizeof data / sizeof data[0]));
}

bool legacyShortcutExists() {
    const std::wstring path = legacyShortcutPath();
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool setStartWithWindows(bool on) {
    const std::wstring shortcut = legacyShortcutPath();
    if (!shortcut.empty()) DeleteFileW(shortcut.c_str());

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG status;
    if (on) {
        const std::wstring command = quotedModulePath();
        status = RegSetValueExW(key, kValueName, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(key, kValueName);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    RegCloseKey(key);

    // With the entry gone Windows no longer treats the program as switched off.
    HKEY approved = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_SET_VALUE, &approved) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(approved, kValueName);
        RegCloseKey(approved);
    }
    return status == ERROR_SUCCESS;
}

bool isStartWithWindowsOn() {
    if (readRunValue().empty()) return legacyShortcutExists();
    if (switchedOffInWindows()) return legacyShortcutExists();
    return true;
}

void syncStartWithWindows() {
    const std::wstring value = readRunValue();
    // An absent registration stays absent; the user never asked for one.
    if (value.empty()) return;
    if (legacyShortcutExists()) DeleteFileW(legacyShortcutPath().c_str());
    if (value != quotedModulePath()) setStartWithWindows(true);
}
