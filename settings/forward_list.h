// A UDP listener's "Forward to" list: where every datagram it takes is sent on, as typed into
// the form or the settings file, and which of its entries would send a datagram back to the
// listener itself. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// More targets make every datagram cost that many more sends; four covers a grid map, an
// alerting tool and a second logger with one to spare.
constexpr size_t kMostForwardTargets = 4;

struct ForwardTarget {
    uint32_t address = 0;  // host order
    int32_t port = 0;
};

inline bool operator==(const ForwardTarget& a, const ForwardTarget& b) {
    return a.address == b.address && a.port == b.port;
}

// An entry that is not used, named as it was typed, and why.
struct ForwardRefusal {
    std::wstring entry;
    std::wstring why;
};

struct ForwardList {
    std::vector<ForwardTarget> targets;  // in the order typed, at most kMostForwardTargets
    std::vector<ForwardRefusal> refused;
};

// Another UDP listener of this program that is on, where it listens as typed: a datagram sent
// there is taken by it, and sent on again when it forwards too, round and round.
struct OtherListener {
    std::wstring name;  // as a refusal names it, e.g. "the WSJT-X listener"
    uint32_t listenAddress = 0;  // host order
    int32_t port = 0;
};

inline bool operator==(const OtherListener& a, const OtherListener& b) {
    return a.name == b.name && a.listenAddress == b.listenAddress && a.port == b.port;
}

// Where a listener takes its datagrams from: what it was told to listen on (a multicast group is
// joined, with the port bound on every interface) and this PC's own IPv4 addresses (loopback
// among them or not: all of 127.0.0.0/8 is this PC anyway); and the program's other listeners.
struct ForwardListener {
    uint32_t listenAddress = 0;  // host order, as typed
    int32_t port = 0;
    std::vector<uint32_t> ownAddresses;
    std::vector<OtherListener> others;
};

// Whether a listener needs this PC's addresses for its rule: it, or another listener, takes its
// port on every interface.
bool forwardRuleNeedsOwnAddresses(const ForwardListener& listener);

// Reads a comma-separated list of "a.b.c.d:port" entries; blanks around an entry and empty
// entries are nothing. No host names: a lookup could wait, and the receiver must never wait on
// anything. Each other entry is a target or refused with the reason: not address:port, an
// address that is no dotted IPv4 address or none to send to (0.0.0.0, 255.255.255.255), a port
// outside 1-65535, a fifth entry or later, one listed already, or one that would loop back
// (forwardLoopReason).
ForwardList readForwardList(const std::wstring& typed, const ForwardListener& listener);

// Why a datagram sent to target would come back to the listener, or empty when it would not.
// Its own port at the address it is bound to; when it is bound to every interface (0.0.0.0, or
// a group's port), its own port at any of 127.0.0.0/8 and at any of this PC's addresses; and
// its own multicast group at any port: the group's members, this listener among them, already
// have every datagram sent to the group, and a copy sent back in at another port reaches every
// program of the group on this PC and the network, where another relay forwarding the group
// would send it round again.
// Also a target that is another of the program's listeners, in the same way (its own port at the
// address it is bound to, or at any address of this PC when it is bound to every interface or is
// in a group, and its group at its port): two listeners forwarding to each other would send one
// datagram round between them for ever.
std::wstring forwardLoopReason(const ForwardTarget& target, const ForwardListener& listener);

// "a.b.c.d:port".
std::wstring forwardTargetText(const ForwardTarget& target);

// The line under the form's field: empty when every entry is used, else the first refused
// entry and its reason, with how many more there are.
std::wstring forwardRefusalLine(const ForwardList& list);
