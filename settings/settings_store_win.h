// The settings file: in the roaming application-data folder, or beside the exe in portable
// mode. Win32 only.
#pragma once

#include <functional>
#include <string>

#include "settings/settings.h"

// The file's path; creates the Vantrel folder when it is missing.
std::wstring settingsFilePath();
// Reads every setting from the file; a file that did not exist is written with the defaults.
// False when there was no file yet: the program's first start in this place.
bool loadSettings(const std::wstring& path, Settings& settings);
// Every change below writes a new file beside settings.ini and renames it over the old one
// (settings.ini.tmp, overwritten by the next change if a crash left it). False when the new
// file could not be written, flushed or put in place: settings.ini is then exactly as it was.
bool saveSettings(const std::wstring& path, const Settings& settings);

// How a save writes one key into the copy and puts the copy on the disk: the profile functions
// and FlushFileBuffers. A disk that fills up part way makes either fail, which a test hands in.
struct SettingsFileWriting {
    std::function<bool(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                       const std::wstring& value)>
        writeKey;
    std::function<bool(const std::wstring& file)> flush;
};
SettingsFileWriting settingsFileWriting();
bool saveSettings(const std::wstring& path, const Settings& settings,
                  const SettingsFileWriting& writing);
// Changes one key of the settings file and keeps every other.
bool saveSettingsKey(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                     const std::wstring& value);
// Changes the one schema key named to its value in settings, formatted as a Save writes it, and
// keeps every other; false for a key the schema does not list and for an API key (which only a
// whole Save protects and writes).
bool saveSetting(const std::wstring& path, const Settings& settings, const wchar_t* section,
                 const wchar_t* key);
// One value whole, whatever its length; the default when the key is missing.
std::wstring readIniString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                           const wchar_t* def);

// Current-user DPAPI protection of an API key, as Base64 text.
std::wstring protectApiKey(const std::wstring& clear);
bool unprotectApiKey(const std::wstring& stored, std::wstring& clear);
