// The binary frame that wraps every HRD command and reply. Platform-free: a wchar_t is taken
// as one UTF-16 code unit (true on Windows; on other systems only BMP text round-trips).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kHrdFirstMarker = 0x1234ABCDu;
constexpr uint32_t kHrdSecondMarker = 0xABCD1234u;
constexpr uint32_t kHrdHeaderSize = 16;
constexpr uint32_t kHrdMinReplySize = 16;
constexpr uint32_t kHrdMaxReplySize = 1048576;

// The whole command frame: header, the text in UTF-16LE, one NUL character.
std::string buildHrdFrame(const std::wstring& command);

// The little-endian size field at the start of a frame (4 bytes).
uint32_t readHrdFrameSize(const char* sizeField);

bool isValidHrdReplySize(uint32_t size);

// Text of a reply from the bytes that follow its size field (size - 4 of them): markers and
// checksum are skipped unchecked, an odd last byte is ignored, trailing NULs are removed.
std::wstring decodeHrdReplyBody(const char* rest, size_t restLength);

