#include "settings/settings_store_win.h"

#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cwchar>
#include <functional>
#include <mutex>
#include <vector>

#include "base/path_text.h"
#include "base/text_convert.h"
#include "base/win_handles_win.h"
#include "system/log_win.h"

namespace {

const char kUtf16Mark[] = "\xFF\xFE";

// Far more than any value needs, and no more than a settings file this program would read.
constexpr DWORD kLongestSettingsValue = 1u << 24;

// Every change to the file goes through this lock, so the form's Save and the update check
// never build their new files from each other's half-done copies.
std::mutex settingsFileLock;

// False with error set to the reason when the file cannot be read whole.
bool readWholeFile(const std::wstring& path, std::string& bytes, DWORD& error) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    error = file.valid() ? ERROR_SUCCESS : GetLastError();
    LARGE_INTEGER size = {};
    if (!file.valid()) return false;
    if (!GetFileSizeEx(file.handle, &size) || size.QuadPart > (1 << 24)) {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (bytes.empty() || (ReadFile(file.handle, &bytes[0], static_cast<DWORD>(bytes.size()), &read,
                                   nullptr) &&
                          read == bytes.size()))
        return true;
    error = GetLastError();
    return false;
}

bool writeWholeFile(const std::wstring& path, const std::string& bytes) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.valid() && WriteFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                                     &written, nullptr) &&
           written == bytes.size();
}

// The profile functions write through their own handles and leave the data in the cache; only
// after this has it reached the disk, so that the rename never puts an empty file in place.
bool flushFile(const std::wstring& path) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() && FlushFileBuffers(file.handle);
}

// The profile functions keep the encoding a file starts in, and a file in the ANSI code page
// turns every character outside it into "?". So a new file starts with the UTF-16 byte-order
// mark, and a file written by an older version (ANSI, or UTF-8 with its mark) becomes UTF-16
// with the same keys and values in the copy that the first save writes into.
bool asUnicodeFile(std::string& bytes) {
    if (bytes.compare(0, 2, kUtf16Mark) == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) return true;
    std::wstring text;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = utf8ToWide(std::string_view(bytes).substr(3));
    } else if (!bytes.empty()) {
        // The ANSI code page is the system's own; only Windows knows it.
        const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                               static_cast<int>(bytes.size()), nullptr, 0);
        if (length <= 0) return false;
        text.resize(static_cast<size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                            length);
    }
    bytes.assign(kUtf16Mark);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return true;
}

std::wstring errorText(DWORD error) { return L" (error " + std::to_wstring(error) + L")"; }

// Changes the settings file as a whole or not at all: the changes are written into a copy
// beside it, the copy is flushed to disk and then renamed over the file in one step. The file
// itself is never opened for writing, so a crash, a power cut or a full disk at any moment
// leaves either the old file or the new one, and a failure leaves the old one as it was.
// A copy left behind by a crash is never read, and the next change writes over it.
bool changeSettingsFile(const std::wstring& path,
                        const std::function<bool(const std::wstring& copy)>& change,
                        const std::function<bool(const std::wstring& file)>& flush) {
    const std::lock_guard<std::mutex> lock(settingsFileLock);
    const std::wstring copy = path + L".tmp";
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    if (!readWholeFile(path, bytes, error)) {
        if (error != ERROR_FILE_NOT_FOUND) {
            logEvent(L"settings file could not be read" + errorText(error));
            return false;
        }
        bytes = kUtf16Mark;
    } else if (!asUnicodeFile(bytes)) {
        logEvent(L"settings file could not be converted to UTF-16");
        return false;
    }
    // The rename would replace a read-only file under Wine; Windows refuses it, and so do we.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        logEvent(L"settings file is read-only");
        return false;
    }
    bool done = writeWholeFile(copy, bytes);
    if (!done) logEvent(L"settings copy could not be written" + errorText(GetLastError()));
    if (done && !change(copy)) {
        // A full disk fails a profile write part way: the copy is then never put in place.
        logEvent(L"settings copy could not be written in full" + errorText(GetLastError()));
        done = false;
    }
    // Wine keeps a parsed profile by name and trusts it while the time stamp matches; the next
    // change writes a new copy under the same name, perhaps within the same clock tick.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, copy.c_str());
    if (done && !flush(copy)) {
        logEvent(L"settings copy could not be flushed" + errorText(GetLastError()));
        done = false;
    }
    if (done && !MoveFileExW(copy.c_str(), path.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        logEvent(L"settings file could not be replaced" + errorText(GetLastError()));
        done = false;
    }
    if (!done) DeleteFileW(copy.c_str());
    return done;
}

bool writeProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                        const std::wstring& value) {
    return WritePrivateProfileStringW(section, key, value.c_str(), path.c_str()) != FALSE;
}

// The folder of Vantrel.exe with its trailing backslash; empty when it cannot be read.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return folderOf(path);
}

}  // namespace

// The one place that decides where settings.ini, and with it the dump files and the log, live:
// beside the exe when a file named "portable" sits there (a copy on a stick keeps its settings
// with it), otherwise in the roaming application-data folder.
std::wstring settingsFilePath() {
    const std::wstring exeFolder = programFolder();
    if (!exeFolder.empty()) {
        const DWORD marker = GetFileAttributesW((exeFolder + L"portable").c_str());
        if (marker != INVALID_FILE_ATTRIBUTES && !(marker & FILE_ATTRIBUTE_DIRECTORY)) {
            return exeFolder + L"settings.ini";
        }
    }
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return L"settings.ini";
    }
    std::wstring path = std::wstring(folder) + L"\\Vantrel";
    CreateDirectoryW(path.c_str(), nullptr);
    return path + L"\\settings.ini";
}

std::wstring readIniString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                           const wchar_t* def) {
    // A cut value would be worse than none (a protected key no longer unprotects), so the
    // buffer grows until the value fits. The function fills a buffer that is too small and
    // returns its size less one (less two in some implementations), never more.
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length =
            GetPrivateProfileStringW(section, key, def, buffer.data(), size, path.c_str());
        if (length + 2 < size || size >= kLongestSettingsValue)
            return std::wstring(buffer.data(), length < size ? length : size - 1);
        buffer.assign(static_cast<size_t>(size) * 4, L'\0');
    }
}

bool saveSettingsKey(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                     const std::wstring& value) {
    const bool saved = changeSettingsFile(
        path, [&](const std::wstring& copy) { return writeProfileString(copy, section, key, value); },
        flushFile);
    if (!saved) logEvent(std::wstring(L"settings file kept as it was; not saved: ") + key);
    return saved;
}

bool saveSetting(const std::wstring& path, const Settings& settings, const wchar_t* section,
                 const wchar_t* key) {
    // The rows reach members through a non-const reference; a copy keeps the caller's const.
    Settings copy = settings;
    for (size_t i = 0; i < kSettingsSchemaSize; ++i) {
        const SettingRow& row = kSettingsSchema[i];
        if (std::wcscmp(row.section, section) != 0 || std::wcscmp(row.key, key) != 0) continue;
        switch (row.kind) {
            case SettingKind::Flag:
                return saveSettingsKey(path, section, key, row.member.flag(copy) ? L"1" : L"0");
            case SettingKind::Number:
                return saveSettingsKey(path, section, key, std::to_wstring(row.member.number(copy)));
            case SettingKind::Text:
                return saveSettingsKey(path, section, key, row.member.text(copy));
            case SettingKind::Choice:
                return saveSettingsKey(path, section, key, choiceName(row, row.member.number(copy)));
            case SettingKind::ApiKey:
                return false;
        }
    }
    return false;
}

std::wstring protectApiKey(const std::wstring& clear) {
    DATA_BLOB input = {static_cast<DWORD>(clear.size() * sizeof(wchar_t)),
                       reinterpret_cast<BYTE*>(const_cast<wchar_t*>(clear.data()))};
    DATA_BLOB output = {};
    if (!CryptProtectData(&input, L"Vantrel", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &output)) {
        // Never fall back to clear text: an unprotectable key is not stored at all.
        return std::wstring();
    }
    DWORD length = 0;
    std::wstring text;
    if (CryptBinaryToStringW(output.pbData, output.cbData, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF,
                             nullptr, &length) &&
        length > 0) {
        std::vector<wchar_t> buffer(length);
        if (CryptBinaryToStringW(output.pbData, output.cbData,
                                 CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, buffer.data(), &length)) {
            text.assign(buffer.data(), length);
        }
    }
    LocalFree(output.pbData);
    return text;
}

bool unprotectApiKey(const std::wstring& stored, std::wstring& clear) {
    DWORD size = 0;
    if (!CryptStringToBinaryW(stored.c_str(), static_cast<DWORD>(stored.size()),
                              CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) ||
        size == 0) {
        return false;
    }
    std::vector<BYTE> bytes(size);
    if (!CryptStringToBinaryW(stored.c_str(), static_cast<DWORD>(stored.size()),
                              CRYPT_STRING_BASE64, bytes.data(), &size, nullptr, nullptr)) {
        return false;
    }
    DATA_BLOB input = {size, bytes.data()};
    DATA_BLOB output = {};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &output)) {
        return false;
    }
    clear.assign(reinterpret_cast<const wchar_t*>(output.pbData), output.cbData / sizeof(wchar_t));
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    return true;
}

bool loadSettings(const std::wstring& path, Settings& settings) {
    const bool existed = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    IniReader reader;
    reader.readInt = [&path](const wchar_t* section, const wchar_t* key, int32_t def) {
        return static_cast<int32_t>(GetPrivateProfileIntW(section, key, def, path.c_str()));
    };
    reader.readString = [&path](const wchar_t* section, const wchar_t* key, const wchar_t* def) {
        return readIniString(path, section, key, def);
    };
    reader.unprotect = unprotectApiKey;
    loadSettingsFrom(settings, reader);
    if (!existed) saveSettings(path, settings);
    return existed;
}

SettingsFileWriting settingsFileWriting() { return {writeProfileString, flushFile}; }

bool saveSettings(const std::wstring& path, const Settings& settings) {
    return saveSettings(path, settings, settingsFileWriting());
}

bool saveSettings(const std::wstring& path, const Settings& settings,
                  const SettingsFileWriting& writing) {
    IniWriter writer;
    writer.protect = protectApiKey;
    const bool saved = changeSettingsFile(
        path,
        [&](const std::wstring& copy) {
            writer.write = [&copy, &writing](const wchar_t* section, const wchar_t* key,
                                             const std::wstring& value) {
                return writing.writeKey(copy, section, key, value);
            };
            return saveSettingsTo(settings, writer);
        },
        writing.flush);
    logEvent((saved ? L"settings saved to " : L"settings could not be saved, file unchanged: ") +
             path);
    return saved;
}
