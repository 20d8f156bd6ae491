#include "system/hidden_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The text as one form of a key would read once decoded: each byte of `bytes` came from the
// text's bytes [from, to), so that a run found here hides what it was written as.
struct DecodedText {
    std::string bytes;
    std::vector<size_t> from, to;
    void add(unsigned char byte, size_t start, size_t end) {
        bytes.push_back(static_cast<char>(byte));
        from.push_back(start);
        to.push_back(end);
    }
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

DecodedText asTyped(const std::string& text) {
    DecodedText out;
    for (size_t i = 0; i < text.size(); ++i) out.add(static_cast<unsigned char>(text[i]), i, i + 1);
    return out;
}

// Percent-encoded or form-encoded: an encoder may write any byte either way, so each "%XX"
// decodes (either case of hex) and every other byte stands for itself.
DecodedText percentDecoded(const std::string& text, bool plusIsSpace) {
    DecodedText out;
    for (size_t i = 0; i < text.size();) {
        const int high = i + 2 < text.size() && text[i] == '%' ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out.add(static_cast<unsigned char>(high * 16 + low), i, i + 3);
            i += 3;
            continue;
        }
        out.add(plusIsSpace && text[i] == '+' ? ' ' : static_cast<unsigned char>(text[i]), i, i + 1);
        ++i;
    }
    return out;
}

void addUtf8(DecodedText& out, uint32_t code, size_t start, size_t end) {
    if (code < 0x80) {
        out.add(static_cast<unsigned char>(code), start, end);
    } else if (code < 0x800) {
        out.add(static_cast<unsigned char>(0xC0 | (code >> 6)), start, end);
        out.add(static_cast<unsigned char>(0x80 | (code & 0x3F)), start, end);
    } else if (code < 0x10000) {
        out.add(static_cast<unsigned char>(0xE0 | (code >> 12)), start, end);
        out.add(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)), start, end);
        out.add(static_cast<unsigned char>(0x80 | (code & 0x3F)), start, end);
    } else {
        out.add(static_cast<unsigned char>(0xF0 | (code >> 18)), start, end);
        out.add(static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F)), start, end);
        out.add(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)), start, end);
        out.add(static_cast<unsigned char>(0x80 | (code & 0x3F)), start, end);
    }
}

// The text read as UTF-16 from an even or an odd byte, in UTF-8 as the keys are. A surrogate
// without its partner becomes a byte no UTF-8 key holds.
DecodedText utf16Decoded(const std::string& text, size_t first, bool bigEndian) {
    DecodedText out;
    auto unitAt = [&text, bigEndian](size_t i) {
        const uint32_t a = static_cast<unsigned char>(text[i]);
        const uint32_t b = static_cast<unsigned char>(text[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = first; i + 1 < text.size();) {
        const uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < text.size()) {
            const uint32_t next = unitAt(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                addUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), i, i + 4);
                i += 4;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) {
            out.add(0xFF, i, i + 2);
        } else {
            addUtf8(out, unit, i, i + 2);
        }
        i += 2;
    }
    return out;
}

// Marks the text's bytes behind every run of a key found in one decoded form.
bool markRuns(const DecodedText& decoded, const SecretPieces& secrets, std::vector<bool>& hidden) {
    bool any = false;
    for (const auto& [width, pieces] : secrets.byWidth) {
        for (size_t i = 0; i + width <= decoded.bytes.size(); ++i) {
            if (pieces.count(decoded.bytes.substr(i, width)) == 0) continue;
            for (size_t j = decoded.from[i]; j < decoded.to[i + width - 1]; ++j) hidden[j] = true;
            any = true;
        }
    }
    return any;
}

std::string replaceMarked(const std::string& text, const std::vector<bool>& hidden) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (!hidden[i]) {
            out.push_back(text[i++]);
            continue;
        }
        out += "[hidden]";
        while (i < text.size() && hidden[i]) ++i;
    }
    return out;
}

bool isSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
}

// Where a URL written in running text ends: at a space, a control character or a quote.
bool endsUrl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

constexpr const char* kEllipsis = "\xE2\x80\xA6";

size_t characterCount(const std::string& text, size_t from, size_t to) {
    size_t count = 0;
    for (size_t i = from; i < to; ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

}  // namespace

SecretPieces secretPiecesOf(const std::vector<std::string>& secrets) {
    SecretPieces out;
    for (const std::string& secret : secrets) {
        if (secret.size() < kShortestHiddenSecret) continue;
        if (secret.size() < kSecretRun) {
            out.byWidth[secret.size()].insert(secret);
            continue;
        }
        // Whole characters only: a piece that began inside one would also match the tail of an
        // unrelated character in a decoded form, and hide what stands beside the key.
        std::vector<size_t> starts;
        for (size_t i = 0; i < secret.size(); ++i) {
            if ((static_cast<unsigned char>(secret[i]) & 0xC0) != 0x80) starts.push_back(i);
        }
        starts.push_back(secret.size());
        // The shortest run from each character and the shortest to each: a run of the key of
        // at least kSecretRun bytes begins with one of the first, ends with one of the second,
        // and is covered whole by those it overlaps.
        const size_t count = starts.size();
        auto addIfLongEnough = [&](size_t first, size_t end) {
            const size_t width = starts[end] - starts[first];
            if (width < kSecretRun) return false;
            out.byWidth[width].insert(secret.substr(starts[first], width));
            return true;
        };
        for (size_t first = 0; first < count; ++first) {
            for (size_t end = first + 1; end < count && !addIfLongEnough(first, end); ++end) {
            }
        }
        for (size_t end = count; end-- > 0;) {
            for (size_t first = end; first-- > 0 && !addIfLongEnough(first, end);) {
            }
        }
    }
    return out;
}

std::string hideSecretRuns(const std::string& text, const SecretPieces& secrets) {
    if (secrets.byWidth.empty() || text.empty()) return text;
    std::vector<bool> hidden(text.size(), false);
    bool any = markRuns(asTyped(text), secrets, hidden);
    // A key may hold '%' or '+' itself, so the decoded forms are looked at beside the text as
    // it is, never instead of it.
    if (text.find('%') != std::string::npos)
        any = markRuns(percentDecoded(text, false), secrets, hidden) || any;
    if (text.find_first_of("%+") != std::string::npos)
        any = markRuns(percentDecoded(text, true), secrets, hidden) || any;
    for (size_t first : {0, 1}) {
        for (bool bigEndian : {false, true})
            any = markRuns(utf16Decoded(text, first, bigEndian), secrets, hidden) || any;
    }
    return any ? replaceMarked(text, hidden) : text;
}

std::string hideSecretRuns(const std::string& text, const std::vector<std::string>& secrets) {
    return hideSecretRuns(text, secretPiecesOf(secrets));
}

std::string hideUrlQueries(const std::string& text) {
    std::string out;
    size_t copied = 0;
    for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        size_t scheme = at;
        while (scheme > copied && isSchemeCharacter(text[scheme - 1])) --scheme;
        if (scheme == at) continue;
        size_t end = at + 3;
        while (end < text.size() && !endsUrl(text[end])) ++end;
        // A "://" inside this URL is part of it: the next search starts past its end, so that
        // text made of nothing but "a://" costs one pass, not one per scheme.
        const size_t from = at + 3;
        at = end - 3;
        const size_t query = static_cast<size_t>(
            std::find(text.begin() + from, text.begin() + end, '?') - text.begin());
        if (query + 1 >= end) continue;
        // Hidden already when the query is nothing but the ellipsis.
        if (end - (query + 1) == std::strlen(kEllipsis) &&
            text.compare(query + 1, std::strlen(kEllipsis), kEllipsis) == 0) {
            continue;
        }
        out.append(text, copied, query - copied);
        out += std::string("?") + kEllipsis + " (" +
               std::to_string(characterCount(text, query + 1, end)) + " characters)";
        copied = end;
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}
