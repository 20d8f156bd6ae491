// Finds several elements of a logger datagram in one walk over its text, by the plain rule:
// lower-case the text, then per element the first "<name" opens it, the next ">" ends the
// opening tag and the first "</name>" after that ends the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// One element to look up. The name must already be in lower case.
struct TagLookup {
    std::string_view name;
    bool wantValue = true;
    bool present = false;  // an opening tag "<name..." occurs
    bool closed = false;   // its closing tag was found after the opening tag's ">"
    size_t valueBegin = 0;
    size_t valueEnd = 0;
};

constexpr size_t kMaxTagLookups = 16;

// Whether bytes[at...] begins with lowerName, ASCII letters compared without case.
bool matchesAt(std::string_view bytes, size_t at, std::string_view lowerName);

inline uint64_t tagWordAt(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}
using TagMask = uint16_t;

// Which lookups a tag could belong to, judged by the first two characters of its name: most
// tags in a datagram are ruled out by two table reads without comparing any name.
struct TagNameFilter {
    TagMask first[256] = {};
    TagMask second[256] = {};
    TagMask shortNames = 0;     // names of one character: any second character will do
    TagMask emptyNames = 0;     // the empty name matches every "<"
    bool opensAtSlash = false;  // some name can match right behind the "<" of a closing tag
    // Each name of up to 16 bytes as two words, with the bits letter case may set and the
    // bytes in use, so that a name is compared eight bytes at a time.
    uint64_t nameWords[kMaxTagLookups][2] = {};
    uint64_t caseBits[kMaxTagLookups][2] = {};
    uint64_t usedBytes[kMaxTagLookups][2] = {};

    TagNameFilter(const TagLookup* tags, size_t count);

    // Whether bytes[at...] begins with the name of lookup i, ASCII letters without case.
    bool nameAt(std::string_view bytes, size_t at, size_t i, std::string_view lowerName) const {
        if (lowerName.size() > 16 || at > bytes.size() || bytes.size() - at < 16)
            return matchesAt(bytes, at, lowerName);
        const char* text = bytes.data() + at;
        const uint64_t low = ((tagWordAt(text) | caseBits[i][0]) ^ nameWords[i][0]) & usedBytes[i][0];
        if (low != 0 || lowerName.size() <= 8) return low == 0;
        return (((tagWordAt(text + 8) | caseBits[i][1]) ^ nameWords[i][1]) & usedBytes[i][1]) == 0;
    }

    // Lookups whose name may start at data[at...].
    TagMask startingAt(const char* data, size_t size, size_t at) const {
        TagMask mask = emptyNames;
        if (at < size) {
            const TagMask next =
                at + 1 < size ? second[static_cast<unsigned char>(data[at + 1])] : shortNames;
            mask |= first[static_cast<unsigned char>(data[at])] & next;
        }
        return mask;
    }
};

// Fills in every lookup (at most kMaxTagLookups) in one walk over the text's "<" characters.
// The filter must have been built from the same names.
void scanTags(std::string_view bytes, TagLookup* tags, size_t count, const TagNameFilter& filter);

// The value of a present and closed element, byte for byte; empty otherwise.
inline std::string_view tagValue(std::string_view bytes, const TagLookup& tag) {
    if (!tag.present || !tag.closed) return std::string_view();
    return bytes.substr(tag.valueBegin, tag.valueEnd - tag.valueBegin);
}

// Lower-cased name of the first element, skipping declarations and comments; may be empty.
std::string rootElementName(std::string_view bytes);

// Whether that name begins with lowerPrefix, without making a copy. The prefix must not hold
// a character that ends a name (white space, "/" or ">").
bool rootElementStartsWith(std::string_view bytes, std::string_view lowerPrefix);

