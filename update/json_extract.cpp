/*
 * Finds the first quoted name and takes the string after the next colon; an empty result means
 * either an empty string or none found.
 */
#include "update/json_extract.h"

std::string extractJsonString(const std::string& body, const std::string& name) {
    const std::string needle = "\"" + name + "\"";
    const size_t found = body.find(needle);
    if (found == std::string::npos) return {};
    const size_t colon = body.find(':', found + needle.size());
    if (colon == std::string::npos) return {};
    size_t i = colon + 1;
    while (i < body.size() &&
           (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n'))
        ++i;
    if (i >= body.size() || body[i] != '"') return {};
    ++i;
    std::string value;
    while (i < body.size() && body[i] != '"') {
        // Steps past the backslash so that an escaped quote is kept as text and does not end the
        // loop.
        if (body[i] == '\\' && i + 1 < body.size()) ++i;
        value.push_back(body[i]);
        ++i;
    }
    // A reply cut off inside the string has no closing quote: it holds no string.
    if (i >= body.size()) return {};
    return value;
}
