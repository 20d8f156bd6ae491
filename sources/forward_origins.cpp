#include "sources/forward_origins.h"

#include <algorithm>

namespace {

bool isLoopback(uint32_t address) { return (address >> 24) == 127; }

bool contains(const std::vector<uint32_t>& addresses, uint32_t address) {
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

}  // namespace

void addForwardOrigin(ForwardOrigins& origins, int32_t port) {
    const std::lock_guard<std::mutex> hold(origins.lock);
    origins.ports.push_back(port);
}

void removeForwardOrigin(ForwardOrigins& origins, int32_t port) {
    const std::lock_guard<std::mutex> hold(origins.lock);
    const auto found = std::find(origins.ports.begin(), origins.ports.end(), port);
    if (found != origins.ports.end()) origins.ports.erase(found);
}

namespace {

// Under the lock: whether the address is known to be this PC's, or another's asked about lately.
enum class Known { kThisPc, kOtherPc, kAsk };
Known knownAddress(const ForwardOrigins& origins, uint32_t address, int64_t now) {
    if (isLoopback(address) || contains(origins.thisPc, address)) return Known::kThisPc;
    for (const ForwardOrigins::Asked& asked : origins.otherPcs) {
        if (asked.address == address && now - asked.when < kForwardOriginRecheckMilliseconds) {
            return Known::kOtherPc;
        }
    }
    return Known::kAsk;
}

// Under the lock: the answer about address, each list bounded by dropping its oldest.
void noteAnswer(ForwardOrigins& origins, uint32_t address, bool thisPc, int64_t now) {
    auto& others = origins.otherPcs;
    for (auto it = others.begin(); it != others.end(); ++it) {
        if (it->address == address) {
            others.erase(it);
            break;
        }
    }
    if (thisPc) {
        if (contains(origins.thisPc, address)) return;
        if (origins.thisPc.size() == kForwardOriginAddresses) {
            origins.thisPc.erase(origins.thisPc.begin());
        }
        origins.thisPc.push_back(address);
        return;
    }
    if (others.size() == kForwardOriginAddresses) others.erase(others.begin());
    others.push_back({address, now});
}

}  // namespace

bool isForwardedHere(ForwardOrigins& origins, uint32_t address, int32_t port, int64_t now,
                     const std::function<bool(uint32_t)>& isThisPc) {
    {
        const std::lock_guard<std::mutex> hold(origins.lock);
        if (std::find(origins.ports.begin(), origins.ports.end(), port) == origins.ports.end()) {
            return false;
        }
        const Known known = knownAddress(origins, address, now);
        if (known != Known::kAsk) return known == Known::kThisPc;
    }
    const bool thisPc = isThisPc(address);
    const std::lock_guard<std::mutex> hold(origins.lock);
    noteAnswer(origins, address, thisPc, now);
    return thisPc;
}
