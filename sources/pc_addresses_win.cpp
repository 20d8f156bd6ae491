/*
 * Lists the PC's IPv4 addresses by walking the adapter list that GetAdaptersAddresses writes into
 * a byte buffer. interfaceAddresses does the walk and drops loopback, so the two functions built
 * on it each put loopback back in their own way. Nothing is cached: a listing asks the system
 * anew.
 */
#include "sources/pc_addresses_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "system/log_win.h"

std::vector<InterfaceAddress> interfaceAddresses(const std::string& who) {
    std::vector<InterfaceAddress> found;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starting from the overflow code lets the loop make its first attempt. On overflow the call
    // writes the size it needs into size, which the next resize then uses.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between asking its size and reading it; a few tries are plenty.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        if (!who.empty()) {
            logEvent(who + " cannot list the network interfaces: " + describeSystemError(result));
        }
        return found;
    }
    // The entries, their names and their socket addresses all lie inside buffer and point at one
    // another, so it must not be resized or freed during the walk.
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET) continue;
            const uint32_t hostOrder =
                ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
            if ((hostOrder >> 24) == 127) continue;
            found.push_back(InterfaceAddress{
                hostOrder, adapter->FriendlyName ? wideToUtf8(adapter->FriendlyName) : std::string()});
        }
    }
    return found;
}

std::vector<uint32_t> thisPcAddresses(const std::string& who) {
    std::vector<uint32_t> addresses = {INADDR_LOOPBACK};
    for (const InterfaceAddress& found : interfaceAddresses(who)) addresses.push_back(found.hostOrder);
    return addresses;
}

bool isThisPcAddress(uint32_t hostOrder) {
    if ((hostOrder >> 24) == 127) return true;
    // The empty name keeps a failed listing out of the log; the answer is then false.
    for (const InterfaceAddress& found : interfaceAddresses(std::string())) {
        if (found.hostOrder == hostOrder) return true;
    }
    return false;
}
