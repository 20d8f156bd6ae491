#pragma once

#include <string>

// Writes bytes unchanged to a file beside the settings file, replacing it.
void writeDumpFile(const std::wstring& fileName, const std::string& bytes);
