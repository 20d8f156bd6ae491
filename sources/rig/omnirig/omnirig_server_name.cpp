/*
 * Cuts the bare program file name out of a server's registered command line, quoted or not, and
 * compares such names without regard to ASCII case.
 */
#include "sources/rig/omnirig/omnirig_server_name.h"

namespace {

wchar_t lower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

}  // namespace

bool sameExeName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::wstring localServerExeName(const std::wstring& localServer32) {
    size_t start = localServer32.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return {};
    size_t end = std::wstring::npos;
    if (localServer32[start] == L'"') {
        ++start;
        // Without a closing quote end stays npos, and the rest of the value counts as the path.
        end = localServer32.find(L'"', start);
    } else {
        // Unquoted, the path may hold blanks: it ends at the first ".exe".
        std::wstring folded;
        for (wchar_t c : localServer32) folded.push_back(lower(c));
        const size_t exe = folded.find(L".exe", start);
        // Folding keeps the length, so the index fits the original text: in C:\My Apps\Rig.exe
        // /auto the match is at 14 and end becomes 18.
        if (exe != std::wstring::npos) end = exe + 4;
    }
    std::wstring path = localServer32.substr(start, end == std::wstring::npos ? end : end - start);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) path.erase(0, slash + 1);
    // The size test also keeps the subtraction from wrapping on names shorter than four
    // characters.
    if (path.size() <= 4 || !sameExeName(path.substr(path.size() - 4), L".exe")) return {};
    return path;
}
