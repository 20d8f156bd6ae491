#include "sources/dump_file_win.h"

#include <windows.h>

void writeDumpFile(const std::wstring& settingsPath, const std::wstring& fileName,
                   const std::string& bytes) {
    if (settingsPath.empty()) return;
    const size_t slash = settingsPath.find_last_of(L"\\/");
    const std::wstring folder =
        slash == std::wstring::npos ? std::wstring() : settingsPath.substr(0, slash + 1);
    const std::wstring path = folder + fileName;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (!bytes.empty()) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    CloseHandle(file);
}
