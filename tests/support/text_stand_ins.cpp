/*
 * Converts between bytes, UTF-8 and wide strings of UTF-16 code units by way of a numeric code
 * point. Decoding checks a whole sequence before appending its units; encoding first joins
 * surrogate pairs, then writes the bytes. Bad input never fails a call: it is replaced by U+FFFD
 * and the loop goes on. The table at the end gives sample texts in both forms.
 */
#include "tests/support/text_stand_ins.h"

#include <cstdint>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Expects a code up to 0x10FFFF that is no surrogate, which the decoder checks before it calls.
void appendUnits(std::wstring& out, uint32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<wchar_t>(code));
        return;
    }
    // The subtraction leaves 20 bits, ten for each surrogate: 0x1F4FB becomes 0xF4FB, which gives
    // 0xD83D and 0xDCFB.
    code -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
}

void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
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

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

std::wstring widenBytes(const std::string& bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    // The loop variable is unsigned so that 0xFF widens to 0x00FF; a signed char would be
    // sign-extended.
    for (unsigned char c : bytes) out.push_back(static_cast<wchar_t>(c));
    return out;
}

std::wstring utf8ToUtf16Units(const std::string& bytes) {
    std::wstring out;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        uint32_t code = 0;
        uint32_t least = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an
            // ASCII character.
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4, code = lead & 0x07, least = 0x10000;
        }
        // Tested before the loop, so a sequence cut off by the end of the string is never read
        // past it.
        bool valid = length > 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // The lower bound refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
        valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000);
        if (!valid) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            // Skips one byte, not the expected length, so a valid character right after a broken
            // lead is kept.
            ++i;
            continue;
        }
        appendUnits(out, code);
        i += length;
    }
    return out;
}

std::string utf16UnitsToUtf8(const std::wstring& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Where wchar_t is 32 bits wide, the mask keeps just the code unit.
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
    return out;
}

const std::vector<TextPair>& textPairs() {
    // The last literal is split before the b, which would otherwise be read as another digit of
    // the hex escape.
    static const std::vector<TextPair> pairs = {
        {"", L"", true},
        {"QX7KB 14.074", L"QX7KB 14.074", true},
        {"M\xC3\xBC" "nchen \xC3\xA9", L"M\u00fcnchen \u00e9", true},
        {"\xE2\x80\x94", L"\u2014", true},
        {"\xF0\x9F\x93\xBB", L"\xD83D\xDCFB", true},  // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
        {"a\xFF" "b", L"a\uFFFDb", false},
    };
    return pairs;
}
