// Whole-file reads and writes for the Win32 tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "base/text_convert.h"

inline std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A settings file's text as UTF-8: a UTF-16LE file (with its byte-order mark) is converted,
// any other is given as it is.
inline std::string readSettingsText(const std::wstring& path) {
    const std::string bytes = readFile(path);
    if (bytes.compare(0, 2, "\xFF\xFE") != 0) return bytes;
    std::wstring units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return wideToUtf8(units);
}

inline void writeFile(const std::wstring& path, const std::string& text) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << text;
}
