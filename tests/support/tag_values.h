// Single-element questions on a datagram, the way tests ask them: one walk of the scanner per
// element. Platform-free.
#pragma once

#include <string>

// Text between the first opening tag that starts with name (any letter case) and the next
// matching closing tag, byte for byte; empty when either is missing.
std::string extractTagValue(const std::string& bytes, const std::string& name);

// Whether an opening tag starting with name (any letter case) occurs.
bool hasTag(const std::string& bytes, const std::string& name);
