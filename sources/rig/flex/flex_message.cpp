/*
 * Reads single lines of the radio's text protocol into a FlexMessage and converts the values they
 * carry, keeping no state between calls. readFlexLine chooses by the first letter and leaves
 * replies and status lines to readReply and readSlice. A line that fails partway keeps the kind
 * kOther though some fields may already be filled, so kind has to be checked before the rest.
 * flexInfoModel and flexCodeText work on the text and code of a reply already read.
 */
#include "sources/rig/flex/flex_message.h"

#include "base/ascii_case.h"
#include "base/text_convert.h"
#include "status/field_limit.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A whole decimal number of at most nine digits and nothing else.
bool readDecimal(std::string_view text, uint32_t& value) {
    // Nine digits reach 999999999 at most, which fits 32 bits, so the loop needs no overflow
    // check; ten digits could overflow. value is written only when the whole text reads.
    if (text.empty() || text.size() > 9) return false;
    uint32_t number = 0;
    for (const char c : text) {
        if (!isDigit(c)) return false;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    value = number;
    return true;
}

// A hexadecimal number of one to eight digits and nothing else.
bool readHex(std::string_view text, uint32_t& value) {
    // Eight digits fill 32 bits exactly, so no digit is shifted out at the top.
    if (text.empty() || text.size() > 8) return false;
    uint32_t number = 0;
    for (const char c : text) {
        const char l = lower(c);
        uint32_t digit = 0;
        if (isDigit(l)) {
            digit = static_cast<uint32_t>(l - '0');
        } else if (l >= 'a' && l <= 'f') {
            digit = static_cast<uint32_t>(l - 'a' + 10);
        } else {
            return false;
        }
        number = number * 16 + digit;
    }
    value = number;
    return true;
}

// "0" or "1"; anything else is no value.
bool readFlag(std::string_view text, FlexKey<bool>& key) {
    // Returning before key is touched keeps a value read earlier from the same line.
    if (text != "0" && text != "1") return false;
    key.present = true;
    key.value = text == "1";
    return true;
}

// The next word of text, between blanks; text moves past it.
std::string_view nextWord(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    // Empty once only blanks are left, which is what ends the loop over the keys in readSlice.
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

bool readReply(std::string_view line, FlexMessage& message) {
    const size_t bar = line.find('|');
    // The line begins with 'R', so bar is at least 1 and bar - 1 cannot wrap. In "R12|0|ok" bar is
    // 3 and the two characters from 1 give 12; "R|0" fails on the empty number.
    if (bar == std::string_view::npos || !readDecimal(line.substr(1, bar - 1), message.sequence))
        return false;
    std::string_view rest = line.substr(bar + 1);
    const size_t second = rest.find('|');
    // When there is no second bar, substr takes all that remains as the code, so "R12|0" is a
    // whole reply with an empty text.
    if (!readHex(rest.substr(0, second), message.code)) return false;
    message.text = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
    return true;
}

bool readSlice(std::string_view line, FlexSliceStatus& slice) {
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) return false;
    std::string_view rest = line.substr(bar + 1);
    // Status lines about other objects end here and stay kOther. What stands between 'S' and the
    // bar is not looked at.
    if (!sameAsciiWord(nextWord(rest), "slice")) return false;
    uint32_t index = 0;
    // More slices than any radio has are no slices.
    if (!readDecimal(nextWord(rest), index) || index > 99) return false;
    slice.index = static_cast<int>(index);
    // If a line names a key twice, the last value that reads wins. Words without '=' are passed
    // over.
    for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest)) {
        const size_t equals = word.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = word.substr(0, equals);
        const std::string_view value = word.substr(equals + 1);
        // A value that does not read leaves the key as it was, as if the line had not named it.
        if (sameAsciiWord(key, "RF_frequency")) {
            int64_t hertz = 0;
            if (flexHertzFromMegahertz(value, hertz)) slice.hertz = {true, hertz};
        } else if (sameAsciiWord(key, "mode")) {
            if (!value.empty()) slice.mode = {true, std::string(value)};
        } else if (sameAsciiWord(key, "tx")) {
            readFlag(value, slice.tx);
        } else if (sameAsciiWord(key, "active")) {
            readFlag(value, slice.active);
        } else if (sameAsciiWord(key, "in_use")) {
            readFlag(value, slice.inUse);
        }
    }
    return true;
}

}  // namespace

FlexMessage readFlexLine(std::string_view line) {
    FlexMessage message;
    if (line.empty()) return message;
    switch (line.front()) {
        case 'V':
            message.kind = FlexMessageKind::kVersion;
            break;
        case 'H':
            message.kind = FlexMessageKind::kHandle;
            break;
        case 'R':
            // A reply that does not read stays kOther, so feedFlex ignores it and its command goes
            // on waiting.
            if (readReply(line, message)) message.kind = FlexMessageKind::kReply;
            break;
        case 'S':
            if (readSlice(line, message.slice)) message.kind = FlexMessageKind::kSlice;
            break;
        default:
            break;
    }
    return message;
}

bool flexHertzFromMegahertz(std::string_view text, int64_t& hertz) {
    const size_t point = text.find('.');
    // Without a point, substr takes the whole text, so "14" reads as 14 MHz.
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Either side of the point may be missing: "14." and ".5" read, while "." and an empty text do
    // not.
    if (whole.empty() && fraction.empty()) return false;
    // Six digits keep the result below about 10^12 hertz, far inside int64_t.
    if (whole.size() > 6) return false;
    int64_t megahertz = 0;
    for (const char c : whole) {
        if (!isDigit(c)) return false;
        megahertz = megahertz * 10 + (c - '0');
    }
    // Six decimals are whole hertz; the seventh rounds them; any further ones only have to be
    // digits.
    int64_t micro = 0;
    for (size_t i = 0; i < fraction.size(); ++i) {
        const char c = fraction[i];
        if (!isDigit(c)) return false;
        if (i < 6) micro = micro * 10 + (c - '0');
        // By now micro holds six digits, so the rounding adds one hertz: "14.0740005" gives 74001
        // and 14074001 Hz. In "0.9999995" micro reaches 1000000, and the sum below carries it into
        // the megahertz.
        if (i == 6 && c >= '5') ++micro;
    }
    // Short fractions are padded to six places: "7.1" leaves micro at 1, which becomes 100000, so
    // the result is 7100000 Hz.
    for (size_t i = fraction.size(); i < 6; ++i) micro *= 10;
    hertz = megahertz * 1000000 + micro;
    return true;
}

std::wstring flexInfoModel(std::string_view message) {
    // Pairs key=value joined by commas; a quoted value may hold a comma of its own.
    size_t at = 0;
    while (at < message.size()) {
        const size_t equals = message.find('=', at);
        if (equals == std::string_view::npos) break;
        std::string_view key = message.substr(at, equals - at);
        while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
        size_t end = equals + 1;
        std::string_view value;
        if (end < message.size() && message[end] == '"') {
            const size_t close = message.find('"', end + 1);
            const size_t stop = close == std::string_view::npos ? message.size() : close;
            // For model="FLEX-6600" the opening quote is at 6 and the closing one at 16, so 9
            // characters are taken from 7. If the quote is never closed, the value runs to the end
            // of the message.
            value = message.substr(end + 1, stop - end - 1);
            // Searching from the closing quote is what keeps a comma inside the quotes from ending
            // the pair.
            end = message.find(',', stop);
        } else {
            end = message.find(',', end);
            const size_t stop = end == std::string_view::npos ? message.size() : end;
            value = message.substr(equals + 1, stop - equals - 1);
        }
        if (sameAsciiWord(key, "model")) {
            std::wstring model;
            utf8ToWideInto(value, model, kFieldUnitLimit);
            return model;
        }
        // No comma follows, so this was the last pair; adding 1 to npos would wrap to 0 and start
        // over.
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return std::wstring();
}

std::string flexCodeText(uint32_t code) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    // Filled from the right, four bits at a time, through all eight places, so small codes keep
    // their leading zeros: 0x2A gives "0000002A".
    for (int i = 7; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[code & 0xF];
        code >>= 4;
    }
    return text;
}
