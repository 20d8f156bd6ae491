/*
 * Cuts behind the last separator: "C:\a\b.txt" gives "C:\a\".
 */
#include "base/path_text.h"

std::wstring folderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
