// The settings file: in the roaming application-data folder, or beside the exe in portable
// mode. Win32 only.
#pragma once

#include <string>

#include "settings/settings.h"

// The file's path; creates the Vantrel folder when it is missing.
std::wstring settingsFilePath();
// Reads every setting from the file; a file that did not exist is written with the defaults.
void loadSettings(const std::wstring& path, Settings& settings);
// False when the file could not be written completely.
bool saveSettings(const std::wstring& path, const Settings& settings);
std::wstring readIniString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                           const wchar_t* def);
// Writes one key of the settings file at once.
bool writeIniString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                    const std::wstring& value);

// Current-user DPAPI protection of an API key, as Base64 text.
std::wstring protectApiKey(const std::wstring& clear);
bool unprotectApiKey(const std::wstring& stored, std::wstring& clear);
