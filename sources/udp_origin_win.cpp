#include "sources/udp_origin_win.h"

#include <string>

#include "system/log_win.h"

bool refusedAsOtherPc(OriginRule& rule, const GroupMembership& membership,
                      const sockaddr_in& from) {
    IgnoredOriginLine line = IgnoredOriginLine::kNone;
    if (!refusedOrigin(rule, membership.own, ntohl(from.sin_addr.s_addr), line)) return false;
    // The sender is written out only for the few datagrams the log hears of.
    const std::string text = ignoredOriginText(rule, line, senderText(from));
    if (!text.empty()) logEvent(text);
    return true;
}
