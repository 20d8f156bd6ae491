// UTF-8 <-> UTF-16, the one converter of the whole program. Platform-free: wchar_t holds UTF-16
// code units on every build (a character beyond U+FFFF is a surrogate pair even where wchar_t is
// 32 bits wide), so a string means the same natively and on Windows. Invalid input is read the
// way Windows' code-page functions read it: every byte that starts no valid sequence becomes
// U+FFFD, and so does a surrogate without its partner.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::wstring utf8ToWide(std::string_view bytes);
std::string wideToUtf8(std::wstring_view text);

// Decodes into out, reusing its storage, and stops before the first character that would take
// out past maxUnits: a cut never falls inside a surrogate pair.
void utf8ToWideInto(std::string_view bytes, std::wstring& out, size_t maxUnits = std::wstring::npos);

// Encodes and appends to out.
void appendWideAsUtf8(std::wstring_view text, std::string& out);
