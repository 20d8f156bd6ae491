/*
 * Answers each question through a lookup table of one entry: the scan fills the entry in, and the
 * answer is then read from it.
 */
#include "tests/support/tag_values.h"

#include "sources/logger/tag_scanner.h"

namespace {

std::string lowerAsciiCopy(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        // Only ASCII letters change, so the bytes of UTF-8 sequences pass through as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return lower;
}

}  // namespace

std::string extractTagValue(const std::string& bytes, const std::string& name) {
    const std::string lowerName = lowerAsciiCopy(name);
    TagLookup tag;
    tag.name = lowerName;
    scanTags(bytes, &tag, 1, TagNameFilter(&tag, 1));
    return std::string(tagValue(bytes, tag));
}

bool hasTag(const std::string& bytes, const std::string& name) {
    const std::string lowerName = lowerAsciiCopy(name);
    TagLookup tag;
    tag.name = lowerName;
    tag.wantValue = false;
    scanTags(bytes, &tag, 1, TagNameFilter(&tag, 1));
    return tag.present;
}
