// WinHTTP requests shared by posting and the update check. Win32 only.
#pragma once

#include <string>

// GET of a URL; true with a non-empty body when the reply's status is 200.
bool httpGet(const std::wstring& url, std::string& body);
