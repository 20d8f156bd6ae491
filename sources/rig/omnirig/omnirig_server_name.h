// The file name of the program a COM class's LocalServer32 value starts, so that a process of
// that name can be looked for without starting one. Platform-free.
#pragma once

#include <string>

// "OmniRig.exe" of `"C:\Program Files (x86)\Afreet\OmniRig\OmniRig.exe" /automation`, of the
// same unquoted, or of a bare name; empty when the value names no .exe.
std::wstring localServerExeName(const std::wstring& localServer32);

// Whether two file names are the same to Windows (ASCII letters in either case).
bool sameExeName(const std::wstring& a, const std::wstring& b);
