// The plain reading of the datagram lookup rule, which the parser's one-walk lookup must agree
// with: lower-case the whole text, then search it from the start for each element.
#pragma once

#include <string>

std::string lowerAll(std::string text);

// The value between the first opening of the element and its closing tag; empty when either
// is missing. lower is lowerAll(bytes), for callers that look up many names in one text.
std::string literalExtract(const std::string& bytes, const std::string& name);
std::string literalExtract(const std::string& lower, const std::string& bytes,
                           const std::string& name);

// Whether the element opens anywhere in the text.
bool literalHasTag(const std::string& bytes, const std::string& name);
