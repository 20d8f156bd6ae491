// UTF-8 <-> UTF-16 through the Windows code-page functions (code page 65001, no flags).
#pragma once

#include <string>

std::wstring utf8ToWide(const std::string& bytes);
std::string wideToUtf8(const std::wstring& text);
