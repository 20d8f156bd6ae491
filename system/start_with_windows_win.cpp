#include "system/start_with_windows_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "base/win_handles_win.h"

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
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_QUERY_VALUE, &key.handle) !=
        ERROR_SUCCESS)
        return false;
    BYTE data[32] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key.handle, kValueName, nullptr, &type, data, &size);
    return status == ERROR_SUCCESS && type == REG_BINARY && size != 0 && (data[0] & 1) != 0;
}

// Writes or removes the Run value alone.
bool writeRunValue(bool on) {
    RegistryKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key.handle, nullptr) != ERROR_SUCCESS)
        return false;
    if (!on) {
        const LONG status = RegDeleteValueW(key.handle, kValueName);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    const std::wstring command = quotedModulePath();
    return RegSetValueExW(key.handle, kValueName, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

// With the entry gone Windows no longer treats the program as switched off.
void forgetSwitchedOffInWindows() {
    RegistryKey approved;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_SET_VALUE,
                      &approved.handle) == ERROR_SUCCESS)
        RegDeleteValueW(approved.handle, kValueName);
}

}  // namespace

std::wstring readRunValue() {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key.handle) !=
        ERROR_SUCCESS)
        return {};
    // Two bytes more than the size passed in, so the text always ends in a null.
    wchar_t data[520] = {};
    DWORD size = 1038;
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key.handle, kValueName, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &size);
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
    if (!writeRunValue(on)) return false;
    // Only the user's own tick or untick here overrides a switch-off made in Windows.
    forgetSwitchedOffInWindows();
    return true;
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
    // The program was moved: the Run value follows it, and a start-up the user switched off
    // in Windows stays off.
    if (value != quotedModulePath()) writeRunValue(true);
}
