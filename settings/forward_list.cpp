/*
 * Turns the typed list into targets and refusals. readForwardList cuts the text at commas and
 * takes each entry through readEntry, the duplicate check and forwardLoopReason in that order; the
 * first reason found refuses it. The loop check asks reaches about the listener itself, then about
 * each other listener. Nothing is kept between calls and no network call is made, so this PC's
 * addresses must already be in the ForwardListener when forwardRuleNeedsOwnAddresses says they
 * matter.
 */
#include "settings/forward_list.h"

#include <algorithm>

#include "base/trim.h"
#include "settings/listen_address.h"

namespace {

constexpr uint32_t kBroadcast = 0xFFFFFFFFu;

bool isLoopback(uint32_t address) { return (address >> 24) == 127; }

// Digits only, 1-65535; false for anything else (a sign, blanks inside, 0, 70000).
bool readPort(const std::wstring& text, int32_t& port) {
    // Five digits keep value at 99999 or below, so the sum cannot overflow before the range check.
    // Leading zeros pass: 00080 is port 80.
    if (text.empty() || text.size() > 5) return false;
    int32_t value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    if (!isListenPort(value)) return false;
    port = value;
    return true;
}

// Why one entry cannot be a target, or empty with target filled.
std::wstring readEntry(const std::wstring& entry, ForwardTarget& target) {
    const size_t colon = entry.rfind(L':');
    if (colon == std::wstring::npos) return L"not address:port";
    const std::wstring address = trimSpace(entry.substr(0, colon));
    const std::wstring port = trimSpace(entry.substr(colon + 1));
    // This fills target.address even when a later check refuses the entry, so target means
    // something only when the returned reason is empty.
    if (!parseListenAddress(address, target.address)) {
        return L"not an IPv4 address (names are not looked up)";
    }
    if (target.address == 0 || target.address == kBroadcast) {
        return L"no address to send to";
    }
    if (!readPort(port, target.port)) return L"port must be 1-65535";
    return std::wstring();
}

std::wstring addressText(uint32_t address) {
    // The highest byte comes first: 0xC0A80105 is written as 192.168.1.5.
    return std::to_wstring(address >> 24) + L"." + std::to_wstring((address >> 16) & 0xFF) + L"." +
           std::to_wstring((address >> 8) & 0xFF) + L"." + std::to_wstring(address & 0xFF);
}

}  // namespace

std::wstring forwardTargetText(const ForwardTarget& target) {
    return addressText(target.address) + L":" + std::to_wstring(target.port);
}

bool forwardRuleNeedsOwnAddresses(const ForwardListener& listener) {
    // Both kinds of address have their port bound on every interface, so whether a target hits
    // them depends on which addresses this PC has.
    const auto everywhere = [](uint32_t address) {
        return address == 0 || isMulticastGroup(address);
    };
    if (everywhere(listener.listenAddress)) return true;
    for (const OtherListener& other : listener.others) {
        if (everywhere(other.listenAddress)) return true;
    }
    return false;
}

namespace {

// forwardLoopReason words its refusal by these for the listener itself; for the other listeners
// anything but kNo is enough.
enum class Reaches { kNo, kItsGroup, kItsAddress, kThisPc };

// Whether a datagram sent to target is taken by a listener on address:port.
Reaches reaches(const ForwardTarget& target, uint32_t address, int32_t port,
                const std::vector<uint32_t>& own) {
    if (target.port != port) return Reaches::kNo;
    const bool group = isMulticastGroup(address);
    if (group && target.address == address) return Reaches::kItsGroup;
    // A group's port is bound on every interface, as 0.0.0.0 is.
    const uint32_t bound = group ? 0 : address;
    // A listener bound to one address takes only what is sent to exactly that address, so the list
    // of own addresses is not consulted.
    if (bound != 0) return target.address == bound ? Reaches::kItsAddress : Reaches::kNo;
    if (isLoopback(target.address) ||
        std::find(own.begin(), own.end(), target.address) != own.end()) {
        return Reaches::kThisPc;
    }
    return Reaches::kNo;
}

}  // namespace

std::wstring forwardLoopReason(const ForwardTarget& target, const ForwardListener& listener) {
    // Its own group at any port: see the header.
    if (isMulticastGroup(listener.listenAddress) && target.address == listener.listenAddress) {
        return L"loops back: the listener's group";
    }
    switch (reaches(target, listener.listenAddress, listener.port, listener.ownAddresses)) {
        case Reaches::kNo:
            break;
        case Reaches::kItsGroup:
            return L"loops back: the listener's group";
        case Reaches::kItsAddress:
            return L"loops back to this listener";
        case Reaches::kThisPc:
            return L"loops back: this PC at the listener's port";
    }
    for (const OtherListener& other : listener.others) {
        const Reaches reached =
            reaches(target, other.listenAddress, other.port, listener.ownAddresses);
        if (reached != Reaches::kNo) {
            return L"loops back into this program: " + other.name;
        }
    }
    return std::wstring();
}

ForwardList readForwardList(const std::wstring& typed, const ForwardListener& listener) {
    ForwardList list;
    size_t entries = 0;
    size_t start = 0;
    while (start <= typed.size()) {
        size_t end = typed.find(L',', start);
        // Replacing npos by the size makes start one past the end after the last entry, which
        // stops the loop; npos + 1 would wrap to 0 and start over.
        if (end == std::wstring::npos) end = typed.size();
        const std::wstring entry = trimSpace(typed.substr(start, end - start));
        start = end + 1;
        if (entry.empty()) continue;
        // Refused entries count too, empty ones do not: after four bad entries a good fifth is
        // still refused.
        ++entries;
        ForwardTarget target;
        std::wstring why;
        if (entries > kMostForwardTargets) {
            why = L"more than four entries";
        } else {
            why = readEntry(entry, target);
        }
        // The reason is tested first because a refused entry can leave target half filled. Only
        // accepted targets are compared, so an entry refused for looping gets the same reason when
        // repeated, not "listed already".
        if (why.empty() && std::find(list.targets.begin(), list.targets.end(), target) !=
                               list.targets.end()) {
            why = L"listed already";
        }
        if (why.empty()) why = forwardLoopReason(target, listener);
        if (why.empty()) {
            list.targets.push_back(target);
        } else {
            list.refused.push_back({entry, why});
        }
    }
    return list;
}

std::wstring forwardRefusalLine(const ForwardList& list) {
    if (list.refused.empty()) return std::wstring();
    const ForwardRefusal& first = list.refused.front();
    std::wstring line = L"Not used: \"" + first.entry + L"\", " + first.why;
    // Three refusals show the first one followed by (+2 more).
    if (list.refused.size() > 1) {
        line += L" (+" + std::to_wstring(list.refused.size() - 1) + L" more)";
    }
    return line;
}
