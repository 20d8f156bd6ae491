#include "sources/dump_file_win.h"

#include <windows.h>

#include "base/path_text.h"
#include "base/win_handles_win.h"

void writeDumpFile(const std::wstring& settingsPath, const std::wstring& fileName,
                   const std::string& bytes) {
    if (settingsPath.empty()) return;
    const std::wstring path = folderOf(settingsPath) + fileName;
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    DWORD written = 0;
    if (!bytes.empty()) {
        WriteFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}
