/*
 * Tells whether an IPv4 address is this machine's own, and which log line an ignored address
 * deserves: one naming it the first time, a single closing notice once the list is full, otherwise
 * none.
 */
#include "sources/wsjtx/wsjtx_origin.h"

#include <algorithm>

bool isOwnAddress(const std::vector<uint32_t>& ownAddresses, uint32_t from) {
    if ((from >> 24) == 127) return true;
    return std::find(ownAddresses.begin(), ownAddresses.end(), from) != ownAddresses.end();
}

IgnoredOriginLine ignoredOriginLine(IgnoredOrigins& origins, uint32_t from) {
    if (std::find(origins.logged.begin(), origins.logged.end(), from) != origins.logged.end()) {
        return IgnoredOriginLine::kNone;
    }
    if (origins.logged.size() < kLoggedOtherAddresses) {
        origins.logged.push_back(from);
        return IgnoredOriginLine::kFirst;
    }
    if (origins.fullSaid) return IgnoredOriginLine::kNone;
    origins.fullSaid = true;
    return IgnoredOriginLine::kNoMoreNamed;
}
