// Finds one string member in a JSON reply by text search; no JSON parser is involved.
#pragma once

#include <string>

// The raw text of the first string member called name, or empty when it is missing or its
// value is not a string (a string needs its closing quote). A backslash copies the next byte
// unchanged; no escape is decoded.
std::string extractJsonString(const std::string& body, const std::string& name);
