#include "sources/udp_listener_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/endpoint_text.h"
#include "base/error_text_win.h"
#include "base/owned_socket_win.h"
#include "base/text_convert.h"
#include "settings/listen_address.h"
#include "sources/pc_addresses_win.h"
#include "system/log_win.h"

namespace {

// Room for a burst of a few thousand typical datagrams while the loop is held up (a loaded
// machine, or Wine, where every receive is a round trip to its server).
constexpr int kReceiveBufferBytes = 4 << 20;

// A stray empty packet, an ICMP port-unreachable echo or an oversized datagram says
// nothing about our socket; ending the loop on them would switch the listener off silently.
bool isTransientReceiveError(int error) {
    return error == WSAECONNRESET || error == WSAEMSGSIZE;
}

std::string addressText(uint32_t hostOrder) {
    in_addr address = {};
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The system may grant less than asked (Wine passes the request to a host that caps it); the
// listener works with what it got, and the log says so.
void enlargeReceiveBuffer(SOCKET sock, const char* logLabel) {
    const int wanted = kReceiveBufferBytes;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&wanted), sizeof(wanted));
    int granted = 0;
    int length = sizeof(granted);
    if (getsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &length) ==
            SOCKET_ERROR ||
        granted < wanted) {
        logEvent(std::string(logLabel) + ": " + std::to_string(granted) + " bytes granted of " +
                 std::to_string(wanted) + " asked for");
    }
}

bool joinGroup(SOCKET sock, uint32_t group, uint32_t interfaceAddress, int& error) {
    ip_mreq request = {};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(interfaceAddress);
    if (setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request),
                   sizeof request) == 0) {
        return true;
    }
    error = WSAGetLastError();
    return false;
}

std::string whereText(const InterfaceAddress& target) {
    return addressText(target.hostOrder) + (target.name.empty() ? std::string() : " (" + target.name + ")");
}

// Loopback and every interface: where a group is joined, and this PC's own addresses.
std::vector<InterfaceAddress> groupTargets(const std::string& who) {
    std::vector<InterfaceAddress> targets = {{INADDR_LOOPBACK, "loopback"}};
    for (InterfaceAddress& other : interfaceAddresses(who)) targets.push_back(std::move(other));
    return targets;
}

// Joins the group on each of targets not joined yet, so that the sender reaches the listener
// whichever interface it sends the group's datagrams out of, and forgets interfaces gone (joined
// again when they come back); targets become this PC's own addresses. An interface that refuses
// is logged and skipped; false when the group is joined nowhere.
bool joinEverywhere(SOCKET sock, GroupMembership& membership,
                    const std::vector<InterfaceAddress>& targets, std::string& failure) {
    const std::string groupText = addressText(membership.group);
    std::vector<uint32_t> present;
    for (const InterfaceAddress& target : targets) present.push_back(target.hostOrder);
    membership.own = present;
    std::vector<uint32_t> joined;
    for (uint32_t address : membership.joined) {
        if (std::find(present.begin(), present.end(), address) != present.end()) joined.push_back(address);
    }
    for (const InterfaceAddress& target : targets) {
        if (std::find(joined.begin(), joined.end(), target.hostOrder) != joined.end()) continue;
        int error = 0;
        // Already a member there (the address came back on an interface that kept it): joined.
        if (joinGroup(sock, membership.group, target.hostOrder, error) || error == WSAEADDRINUSE) {
            joined.push_back(target.hostOrder);
            logEvent(membership.who + " joined group " + groupText + " on " + whereText(target));
        } else {
            logEvent(membership.who + " cannot join group " + groupText + " on " + whereText(target) +
                     ": " + describeSystemError(static_cast<unsigned long>(error)));
        }
    }
    membership.joined = std::move(joined);
    if (membership.joined.empty()) failure = "cannot join group " + groupText + " on any interface";
    return !membership.joined.empty();
}

void CALLBACK onAddressChange(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE type) {
    if (type == MibInitialNotification) return;
    auto* watch = static_cast<AddressWatch*>(context);
    watch->changed.store(true);
    SetEvent(watch->wake);
}

}  // namespace

SOCKET openUdpSocket(const UdpSocketPlan& plan, const SocketWake& wake, UdpOpenFailure& failure) {
    // Closed at each failed step; handed to the caller once every step worked.
    OwnedSocket owned(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!owned.valid()) {
        failure = {UdpOpenStep::kCreate, WSAGetLastError(), std::string()};
        return INVALID_SOCKET;
    }
    if (plan.reuseAddress) {
        BOOL reuse = TRUE;
        setsockopt(owned.sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                   sizeof(reuse));
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(plan.port));
    local.sin_addr.s_addr = htonl(plan.address);
    if (bind(owned.sock, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR) {
        failure = {UdpOpenStep::kBind, WSAGetLastError(), std::string()};
        return INVALID_SOCKET;
    }
    if (plan.group &&
        !joinEverywhere(owned.sock, *plan.group, groupTargets(plan.group->who), failure.join)) {
        failure.step = UdpOpenStep::kJoin;
        failure.error = 0;
        return INVALID_SOCKET;
    }
    enlargeReceiveBuffer(owned.sock, plan.bufferLog);
    // Also makes the socket non-blocking, so that an empty queue ends a batch without asking the
    // system how much is queued after every datagram: under Wine each such question is another
    // round trip to its server and costs as much as the receive itself.
    int error = 0;
    if (!watchSocket(wake, owned.sock, FD_READ, error)) {
        failure = {UdpOpenStep::kWatch, error, std::string()};
        return INVALID_SOCKET;
    }
    return owned.release();
}

SOCKET openAddressOrGroupSocket(const std::string& who, const std::wstring& typedAddress, int port,
                                const WorkerSignal& signal, const SocketWake& wake,
                                GroupMembership& membership, UdpStartFailure& failure) {
    const std::wstring address = listenAddressText(typedAddress);
    const std::string typed = wideToUtf8(address);
    if (!signal.stopEvent) {
        // Without it the wait on the socket could not be ended by a stop; better not to run
        // than to hang a Save.
        failure.what = "Windows gave it no stop event";
        return INVALID_SOCKET;
    }
    uint32_t parsed = 0;
    if (!parseListenAddress(address, parsed)) {
        failure.what = "\"" + typed + "\" is not an IPv4 address";
        return INVALID_SOCKET;
    }
    const bool group = isMulticastGroup(parsed);
    membership.who = who;
    membership.group = parsed;
    const std::string bufferLog = who + " receive buffer";
    UdpSocketPlan plan;
    plan.address = group ? INADDR_ANY : parsed;
    plan.port = port;
    // Other programs listen on the same group and port; the port is shared only when every
    // listener asks for it before binding.
    plan.reuseAddress = group;
    plan.bufferLog = bufferLog.c_str();
    plan.group = group ? &membership : nullptr;
    UdpOpenFailure failed;
    const SOCKET sock = openUdpSocket(plan, wake, failed);
    if (sock != INVALID_SOCKET) return sock;
    const std::string why = describeSystemError(static_cast<unsigned long>(failed.error));
    switch (failed.step) {
        case UdpOpenStep::kCreate:
            failure = {"cannot create a socket", why};
            break;
        case UdpOpenStep::kBind:
            failure = {group ? "cannot bind port " + std::to_string(port)
                             : "cannot bind " + endpointText(typed, port),
                       why};
            break;
        case UdpOpenStep::kJoin:
            failure.what = failed.join;
            break;
        case UdpOpenStep::kWatch:
            failure = {"cannot watch its socket", why};
            break;
    }
    return INVALID_SOCKET;
}

AddressWatch::~AddressWatch() {
    if (handle) CancelMibChangeNotify2(handle);
}

void watchAddresses(AddressWatch& watch, HANDLE wake, const std::string& who) {
    watch.wake = wake;
    const DWORD result =
        NotifyUnicastIpAddressChange(AF_INET, onAddressChange, &watch, FALSE, &watch.handle);
    if (result != NO_ERROR) {
        watch.handle = nullptr;
        logEvent(who + " is not told of changes of this PC's addresses (it looks at them "
                 "every 30 s instead): " + describeSystemError(result));
    }
}

DWORD followAddresses(SOCKET sock, GroupMembership& membership, AddressWatch& addresses,
                      int64_t& nextCheck) {
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    const bool told = addresses.changed.exchange(false);
    if (told || now >= nextCheck) {
        nextCheck = now + kAddressCheckMilliseconds;
        const std::vector<InterfaceAddress> targets = groupTargets(membership.who);
        std::vector<uint32_t> present;
        for (const InterfaceAddress& target : targets) present.push_back(target.hostOrder);
        std::string failure;
        if (present != membership.own && !joinEverywhere(sock, membership, targets, failure)) {
            logEvent(membership.who + " " + failure);
        }
    }
    return static_cast<DWORD>(
        std::max<int64_t>(nextCheck - static_cast<int64_t>(GetTickCount64()), 0));
}

std::string senderText(const sockaddr_in& from) {
    char sender[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    return endpointText(sender, ntohs(from.sin_port));
}

UdpReceived receiveUdpDatagram(UdpDrain& drain, UdpDatagram& datagram) {
    int fromLength = sizeof datagram.from;
    datagram.bytes = drain.buffer.data();
    datagram.size = recvfrom(drain.sock, drain.buffer.data(), static_cast<int>(drain.buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&datagram.from), &fromLength);
    if (datagram.size == 0) return UdpReceived::kNothing;
    if (datagram.size != SOCKET_ERROR) return UdpReceived::kDatagram;
    drain.error = WSAGetLastError();
    if (drain.error == WSAEWOULDBLOCK) return UdpReceived::kDrained;
    if (isTransientReceiveError(drain.error)) return UdpReceived::kNothing;
    return UdpReceived::kFailed;
}
