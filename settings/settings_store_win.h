// The settings file: in the roaming application-data folder, or beside the exe in portable
// mode. Win32 only.
#pragma once

#include <string>

std::wstring settingsFilePath();
void loadSettings();
// False when the file could not be written completely.
bool saveSettings();
std::wstring readIniString(const wchar_t* section, const wchar_t* key, const wchar_t* def);
// Writes one key of the settings file at once.
bool writeIniString(const wchar_t* section, const wchar_t* key, const std::wstring& value);

// Current-user DPAPI protection of an API key, as Base64 text.
std::wstring protectApiKey(const std::wstring& clear);
bool unprotectApiKey(const std::wstring& stored, std::wstring& clear);
