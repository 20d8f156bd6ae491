// Whose WSJT-X messages a multicast group listener takes: this PC's own by default, since at a
// multi-operator station or a club several PCs send to one group on the LAN and another PC's
// station must not become this one. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// True for loopback (127.0.0.0/8) and for any of this PC's own interface addresses; all
// addresses in host byte order.
bool isOwnAddress(const std::vector<uint32_t>& ownAddresses, uint32_t from);

// Other addresses remembered for the log; a spray of made-up senders cannot grow the list.
constexpr size_t kLoggedOtherAddresses = 32;

// The first datagram ignored from each other address gets a line, so that an operator whose
// WSJT-X runs on another PC finds the box to tick.
struct IgnoredOrigins {
    std::vector<uint32_t> logged;
    bool fullSaid = false;
};

enum class IgnoredOriginLine {
    kNone,        // this address was named before
    kFirst,       // the first from this address: name it
    kNoMoreNamed  // the list is full: one line says that further addresses are not named
};

IgnoredOriginLine ignoredOriginLine(IgnoredOrigins& origins, uint32_t from);
