/*
 * Builds command frames and takes reply frames apart byte by byte, so the layout is little-endian
 * on any host. A reply goes through readHrdFrameSize, then isValidHrdReplySize before a buffer is
 * sized from it, then decodeHrdReplyBody. The size counts the whole frame, its own 4 bytes
 * included.
 */
#include "sources/rig/hrd/hrd_frame.h"

namespace {

void appendUint32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

void appendUtf16Unit(std::string& out, uint16_t unit) {
    out.push_back(static_cast<char>(unit & 0xFFu));
    out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

std::string buildHrdFrame(const std::wstring& command) {
    // "get mode" has 8 characters: 16 + 16 + 2 = 34 bytes.
    const size_t frameSize = kHrdHeaderSize + 2 * command.size() + 2;
    std::string frame;
    frame.reserve(frameSize);
    appendUint32(frame, static_cast<uint32_t>(frameSize));
    appendUint32(frame, kHrdFirstMarker);
    appendUint32(frame, kHrdSecondMarker);
    appendUint32(frame, 0);
    for (wchar_t ch : command) appendUtf16Unit(frame, static_cast<uint16_t>(ch));
    appendUtf16Unit(frame, 0);
    return frame;
}

uint32_t readHrdFrameSize(const char* sizeField) {
    // Read as unsigned, since a plain char of 0x80 or more could sign-extend and spoil the higher
    // bytes.
    const auto* b = reinterpret_cast<const unsigned char*>(sizeField);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

bool isValidHrdReplySize(uint32_t size) {
    return size >= kHrdMinReplySize && size <= kHrdMaxReplySize;
}

std::wstring decodeHrdReplyBody(const char* rest, size_t restLength) {
    // The size field is already consumed; markers and checksum take the next 12 bytes.
    constexpr size_t kSkipped = kHrdHeaderSize - 4;
    std::wstring text;
    // A 16-byte reply leaves 12 bytes here and gives empty text; the check also keeps the
    // subtraction below from wrapping.
    if (restLength <= kSkipped) return text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(rest) + kSkipped;
    const size_t units = (restLength - kSkipped) / 2;
    text.resize(units);
    for (size_t i = 0; i < units; ++i) {
        text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    // NULs between characters stay; text of nothing but NULs gives npos and is emptied.
    const size_t end = text.find_last_not_of(L'\0');
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    return text;
}

