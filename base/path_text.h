// The one way a file's folder is taken from its path. Platform-free.
#pragma once

#include <string>

// Everything up to and including the last "\" or "/"; empty when there is none.
std::wstring folderOf(const std::wstring& path);
