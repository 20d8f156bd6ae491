// What the XML datagrams that logging programs broadcast over UDP mean for the station status.
#pragma once

#include <string>
#include <string_view>

#include "sources/tag_scanner.h"
#include "status/station_status.h"

// UTF-8 bytes to UTF-16; the Win32 shell passes utf8ToWide, tests pass their own.
using Utf8ToWideFn = std::wstring (*)(const std::string&);

// Storage a receiver keeps from one datagram to the next, so that reading a datagram reuses
// it instead of allocating every value again. Holds nothing a later datagram depends on.
struct DatagramScratch {
    StationStatus record;
    std::wstring call;
    std::wstring contestName;
    std::wstring ownCall;
};

// Classifies one datagram and stores a radio or contact datagram in the station status
// without notifying anyone; anything else is ignored. Returns whether the status was updated.
// toWide must not be null.
bool applyDatagram(StatusState& state, std::string_view bytes, Utf8ToWideFn toWide,
                   DatagramScratch& scratch);

// One datagram on its own: applyDatagram, then onChanged when the status was updated.
void parseDatagram(StatusState& state, const std::string& bytes, Utf8ToWideFn toWide);
