// Tolerant scanner for the XML datagrams that logging programs broadcast over UDP.
#pragma once

#include <string>

#include "status/station_status.h"

// UTF-8 bytes to UTF-16; the Win32 shell passes utf8ToWide, tests pass their own.
using Utf8ToWideFn = std::wstring (*)(const std::string&);

// Lower-cased name of the first element, skipping declarations and comments; may be empty.
std::string rootElementName(const std::string& bytes);

// Text between the first opening tag that starts with name (any letter case) and the next
// matching closing tag, byte for byte; empty when either is missing.
std::string extractTagValue(const std::string& bytes, const std::string& name);

// Whether an opening tag starting with name (any letter case) occurs.
bool hasTag(const std::string& bytes, const std::string& name);

// Classifies one datagram and applies a radio or contact datagram to the station status;
// anything else is ignored. toWide must not be null.
void parseDatagram(StatusState& state, const std::string& bytes, Utf8ToWideFn toWide);
