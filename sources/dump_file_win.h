// A file a source leaves for the operator beside the settings file (the last datagram, HRD's
// controls report), replaced whole each time. Win32 only.
#pragma once

#include <string>

// Writes bytes unchanged to a file in the folder of the settings file, replacing it; nothing
// when there is no settings file path.
void writeDumpFile(const std::wstring& settingsFilePath, const std::wstring& fileName,
                   const std::string& bytes);
