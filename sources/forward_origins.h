// Where the datagrams this program forwards come from, shared by every UDP listener: the ports
// of all the listeners' forward sockets, so that a listener given a datagram one of them sent
// (through a "Forward to" entry that reaches it, directly or through a group it is in) takes it
// but never sends it on again, and no datagram can go round between two listeners.
// Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Addresses that senders from a forward socket's port were found to have, kept so that only the
// first datagram from each costs a look: this PC's (beyond 127.0.0.0/8, which always is), and
// other PCs' (whose sockets may have the same port), asked about again after a while in case the
// address has become this PC's meanwhile. A PC has a handful; another PC's port is seldom ours.
constexpr size_t kForwardOriginAddresses = 32;
constexpr int64_t kForwardOriginRecheckMilliseconds = 1'000;

struct ForwardOrigins {
    std::mutex lock;
    // One entry per open forward socket (each bound on every interface).
    std::vector<int32_t> ports;
    std::vector<uint32_t> thisPc;  // host order, newest last
    struct Asked {
        uint32_t address;
        int64_t when;
    };
    std::vector<Asked> otherPcs;  // oldest first
};

// A forward socket opened on port, or closed.
void addForwardOrigin(ForwardOrigins& origins, int32_t port);
void removeForwardOrigin(ForwardOrigins& origins, int32_t port);

// Whether a datagram from address:port (host order) was sent by one of this program's forward
// sockets: the port is one of theirs and the address is this PC's. A forward socket holds its
// port on every address of this PC, so nothing else here sends from it; another PC may, and its
// datagrams are forwarded as any stranger's. isThisPc answers for an address beyond loopback not
// yet known to be this PC's (it may have come since the start), asked outside the lock; now is
// milliseconds of any steady clock.
bool isForwardedHere(ForwardOrigins& origins, uint32_t address, int32_t port, int64_t now,
                     const std::function<bool(uint32_t)>& isThisPc);
