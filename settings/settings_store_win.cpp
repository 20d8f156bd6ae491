#include "settings/settings_store_win.h"

#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <vector>

#include "system/log_win.h"
#include "system/win_handles_win.h"

namespace {

const char kUtf16Mark[] = "\xFF\xFE";

bool readWholeFile(const std::wstring& path, std::string& bytes) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    if (!file.valid() || !GetFileSizeEx(file.handle, &size) || size.QuadPart > (1 << 24))
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return bytes.empty() || (ReadFile(file.handle, &bytes[0], static_cast<DWORD>(bytes.size()),
                                      &read, nullptr) &&
                             read == bytes.size());
}

bool writeWholeFile(const std::wstring& path, const std::string& bytes, DWORD disposition) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.valid() && WriteFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                                     &written, nullptr) &&
           written == bytes.size();
}

// The profile functions keep the encoding a file starts in, and a file in the ANSI code page
// turns every character outside it into "?". So a new file starts with the UTF-16 byte-order
// mark, and a file written by an older version (ANSI, or UTF-8 with its mark) is rewritten as
// UTF-16 with the same keys and values before the first save into it.
void makeUnicodeSettingsFile(const std::wstring& path) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) writeWholeFile(path, kUtf16Mark, CREATE_NEW);
        return;
    }
    if (bytes.compare(0, 2, kUtf16Mark) == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) return;
    UINT codePage = CP_ACP;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        codePage = CP_UTF8;
        bytes.erase(0, 3);
    }
    std::wstring text;
    if (!bytes.empty()) {
        const int length = MultiByteToWideChar(codePage, 0, bytes.data(),
                                               static_cast<int>(bytes.size()), nullptr, 0);
        if (length <= 0) return;
        text.resize(static_cast<size_t>(length));
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                            length);
    }
    std::string unicode(kUtf16Mark);
    unicode.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    // Written beside it first, so a failed write never leaves half a file.
    const std::wstring fresh = path + L".new";
    if (writeWholeFile(fresh, unicode, CREATE_ALWAYS)) {
        if (!MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            DeleteFileW(fresh.c_str());
    }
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
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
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
    wchar_t buffer[1024] = {};
    GetPrivateProfileStringW(section, key, def, buffer, 1024, path.c_str());
    return buffer;
}

bool writeIniString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                    const std::wstring& value) {
    return WritePrivateProfileStringW(section, key, value.c_str(), path.c_str()) != FALSE;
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

void loadSettings(const std::wstring& path, Settings& settings) {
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
}

bool saveSettings(const std::wstring& path, const Settings& settings) {
    makeUnicodeSettingsFile(path);
    IniWriter writer;
    writer.write = [&path](const wchar_t* section, const wchar_t* key, const std::wstring& value) {
        return writeIniString(path, section, key, value);
    };
    writer.protect = protectApiKey;
    const bool saved = saveSettingsTo(settings, writer);
    logEvent((saved ? L"settings saved to " : L"settings could not be saved to ") + path);
    return saved;
}
