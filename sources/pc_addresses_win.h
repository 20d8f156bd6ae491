// This PC's IPv4 addresses, as the network interfaces that are up have them: where a listener
// joins its group, whose datagrams count as this PC's own, and where a forwarded datagram would
// come back to the listener that sent it. Win32 only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The address of every interface that is up, loopback ones left out (loopback is joined on its
// own), each with the interface's name for the log.
struct InterfaceAddress {
    uint32_t hostOrder;
    std::string name;
};

// When the system will not list them, the log says so on who's behalf (nothing when who is
// empty) and the list is empty.
std::vector<InterfaceAddress> interfaceAddresses(const std::string& who);

// The same addresses without names, loopback's first.
std::vector<uint32_t> thisPcAddresses(const std::string& who);

// Whether address (host order) is one of this PC's now, as the interfaces have them at this
// moment (an address that came after the start too), or in 127.0.0.0/8. Costs a listing of the
// interfaces: for the rare question, not for every datagram.
bool isThisPcAddress(uint32_t hostOrder);
