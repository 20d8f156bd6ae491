// What the XML datagrams that logging programs broadcast over UDP mean for the station status.
#pragma once

#include <string>
#include <string_view>

#include "sources/logger/tag_scanner.h"
#include "status/station_status.h"

// Storage a receiver keeps from one datagram to the next, so that reading a datagram reuses
// it instead of allocating every value again. Holds nothing a later datagram depends on.
struct DatagramScratch {
    StationRecord record;
    std::wstring call;
    std::wstring contestName;
    std::wstring ownCall;
};

// Classifies one datagram and stores a radio or contact datagram in the station status
// without notifying anyone; anything else is ignored. Returns whether the status was updated.
bool applyDatagram(StatusStore& state, std::string_view bytes, DatagramScratch& scratch);

