/*
 * Decides whether a datagram's sender is refused and which log line, if any, the refusal earns.
 * refusedOrigin checks the address and hands a refused one to ignoredOriginLine, whose memory
 * lives inside the rule; ignoredOriginText then words the outcome. Nothing here locks, so calls
 * sharing a rule must not overlap.
 */
#include "sources/udp_origin.h"

#include <algorithm>

bool isOwnAddress(const std::vector<uint32_t>& ownAddresses, uint32_t from) {
    if ((from >> 24) == 127) return true;
    return std::find(ownAddresses.begin(), ownAddresses.end(), from) != ownAddresses.end();
}

IgnoredOriginLine ignoredOriginLine(IgnoredOrigins& origins, uint32_t from) {
    if (std::find(origins.logged.begin(), origins.logged.end(), from) != origins.logged.end()) {
        return IgnoredOriginLine::kNone;
    }
    // With 32 addresses held, a 33rd is not stored: it gets the one closing line, and later
    // unlisted senders get kNone.
    if (origins.logged.size() < kLoggedOtherAddresses) {
        origins.logged.push_back(from);
        return IgnoredOriginLine::kFirst;
    }
    if (origins.fullSaid) return IgnoredOriginLine::kNone;
    origins.fullSaid = true;
    return IgnoredOriginLine::kNoMoreNamed;
}

OriginRule originRuleFor(const std::string& program, bool group, bool otherPcs) {
    OriginRule rule;
    rule.program = program;
    rule.onlyOwn = group && !otherPcs;
    return rule;
}

bool refusedOrigin(OriginRule& rule, const std::vector<uint32_t>& ownAddresses, uint32_t from,
                   IgnoredOriginLine& line) {
    line = IgnoredOriginLine::kNone;
    // An accepted sender returns before the list is touched, so it never uses up a place there.
    if (!rule.onlyOwn || isOwnAddress(ownAddresses, from)) return false;
    line = ignoredOriginLine(rule.ignored, from);
    return true;
}

std::string ignoredOriginText(const OriginRule& rule, IgnoredOriginLine line,
                              const std::string& sender) {
    const std::string listener = rule.program + " listener";
    switch (line) {
        case IgnoredOriginLine::kFirst:
            return listener + " ignored a datagram from another PC, " + sender + ": to take " +
                   rule.program + " messages from other PCs, tick \"" +
                   otherPcsBoxText(rule.program) +
                   "\" on the WSJT-X / JS8Call page and save (said once for each address)";
        case IgnoredOriginLine::kNoMoreNamed:
            return listener + " ignores datagrams from many other PCs; further addresses are not "
                              "named";
        case IgnoredOriginLine::kNone:
            break;
    }
    return std::string();
}

std::string otherPcsBoxText(const std::string& program) {
    // ignoredOriginText quotes this text, so the log and the box's wording stay the same.
    return "Also take " + program + " messages from other PCs";
}
