/*
 * Converts between UTF-8 bytes and UTF-16 units, one character at a time by way of its code point.
 * Decoding widens leading ASCII directly and takes the rest through decodeOne, which also says how
 * far to advance; encoding joins surrogate pairs before appendUtf8 splits the code into bytes.
 * Neither direction reports an error: what cannot be read becomes U+FFFD and the walk goes on.
 */
#include "base/text_convert.h"

#include <cstdint>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // U+20AC comes here: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The character that starts at bytes[i] and how many bytes it takes; an invalid start is one
// byte of U+FFFD.
uint32_t decodeOne(std::string_view bytes, size_t i, size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    uint32_t code = 0;
    // The smallest code a sequence of this length may carry; a lower one is an overlong form, such
    // as E0 80 80, and is refused below.
    uint32_t least = 0;
    length = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // 80 to BF only continue a sequence, and C0 and C1 could only start overlong ASCII, so length
    // stays 0 for them.
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, code = lead & 0x07, least = 0x10000;
    }
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool valid = length > 0 && i + length <= bytes.size();
    for (size_t k = 1; valid && k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
        valid = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000);
    if (valid) return code;
    // Only the lead byte is used up, so E2 followed by "A" gives U+FFFD and keeps the "A".
    length = 1;
    return kReplacement;
}

}  // namespace

void utf8ToWideInto(std::string_view bytes, std::wstring& out, size_t maxUnits) {
    // Plain ASCII, nearly every value a logger sends, widens byte for byte into the storage out
    // already has; the first other byte hands the rest to the full decoder.
    const size_t asciiRoom = bytes.size() < maxUnits ? bytes.size() : maxUnits;
    if (out.size() != asciiRoom) out.resize(asciiRoom);
    size_t i = 0;
    for (; i < asciiRoom; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) break;
        out[i] = static_cast<wchar_t>(c);
    }
    if (i == asciiRoom) return;
    // Drops the units sized in advance but not filled; i counts both bytes and units up to here.
    out.resize(i);
    while (i < bytes.size()) {
        size_t length = 0;
        const uint32_t code = decodeOne(bytes, i, length);
        const size_t units = code < 0x10000 ? 1 : 2;
        if (out.size() + units > maxUnits) return;
        if (units == 1) {
            out.push_back(static_cast<wchar_t>(code));
        } else {
            // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits make D83D, the lower
            // ten DE00.
            out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        i += length;
    }
}

std::wstring utf8ToWide(std::string_view bytes) {
    std::wstring out;
    utf8ToWideInto(bytes, out);
    return out;
}

void appendWideAsUtf8(std::wstring_view text, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the low 16 bits count, however wide or signed wchar_t is.
        uint32_t code = static_cast<uint32_t>(text[i]) & 0xFFFF;
        if (isHighSurrogate(code) && i + 1 < text.size() &&
            isLowSurrogate(static_cast<uint32_t>(text[i + 1]) & 0xFFFF)) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]) & 0xFFFF;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (isHighSurrogate(code) || isLowSurrogate(code)) {
            code = kReplacement;
        }
        appendUtf8(out, code);
    }
}

std::string wideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    appendWideAsUtf8(text, out);
    return out;
}
