// Whose datagrams a multicast group listener takes: this PC's own by default, since at a
// multi-operator station or a club several PCs send to one group on the LAN and another PC's
// station must not become this one. The rule of every listener that has the box for other PCs
// (WSJT-X's, JS8Call's). Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// True for loopback (127.0.0.0/8) and for any of this PC's own interface addresses; all
// addresses in host byte order.
bool isOwnAddress(const std::vector<uint32_t>& ownAddresses, uint32_t from);

// Other addresses remembered for the log; a spray of made-up senders cannot grow the list.
constexpr size_t kLoggedOtherAddresses = 32;

// The first datagram ignored from each other address gets a line, so that an operator whose
// program runs on another PC finds the box to tick.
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

// One run of a listener's rule.
struct OriginRule {
    std::string program;  // "WSJT-X": how the listener, its box and its log lines name it
    bool onlyOwn = false;  // a group listener whose box for other PCs is not ticked
    IgnoredOrigins ignored;
};

// The rule for a listener of this program: only this PC's own datagrams for a group unless
// otherPcs, every sender's for a unicast address.
OriginRule originRuleFor(const std::string& program, bool group, bool otherPcs);

// Whether a datagram from this sender is refused, and, when it is, what the log hears of it.
bool refusedOrigin(OriginRule& rule, const std::vector<uint32_t>& ownAddresses, uint32_t from,
                   IgnoredOriginLine& line);

// The log's line for a refused datagram (empty for kNone), naming the box to tick; sender as
// the log names it.
std::string ignoredOriginText(const OriginRule& rule, IgnoredOriginLine line,
                              const std::string& sender);

// The box's text: "Also take WSJT-X messages from other PCs".
std::string otherPcsBoxText(const std::string& program);
