/*
 * Finds an element by plain searches in a lower-cased copy, then cuts the value out of the
 * original bytes. Offsets agree between the two because lower-casing swaps single bytes and never
 * changes the length.
 */
#include "tests/support/reference_lookup.h"

std::string lowerAll(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string literalExtract(const std::string& bytes, const std::string& name) {
    return literalExtract(lowerAll(bytes), bytes, name);
}

std::string literalExtract(const std::string& lower, const std::string& bytes,
                           const std::string& name) {
    const std::string lowerName = lowerAll(name);
    // No '>' follows the name here, so a search for "call" also stops at "<callsign>".
    const size_t open = lower.find("<" + lowerName);
    if (open == std::string::npos) return "";
    const size_t gt = lower.find('>', open);
    if (gt == std::string::npos) return "";
    const size_t close = lower.find("</" + lowerName + ">", gt + 1);
    if (close == std::string::npos) return "";
    return bytes.substr(gt + 1, close - gt - 1);
}

bool literalHasTag(const std::string& bytes, const std::string& name) {
    return lowerAll(bytes).find("<" + lowerAll(name)) != std::string::npos;
}
