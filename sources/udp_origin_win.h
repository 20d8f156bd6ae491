// A group listener's refusal of another PC's datagrams (sources/udp_origin.h), with its line in
// the log. Win32 only.
#pragma once

#include <winsock2.h>

#include "sources/udp_listener_win.h"
#include "sources/udp_origin.h"

// True when the rule refuses the datagram; the first from each other address is logged.
bool refusedAsOtherPc(OriginRule& rule, const GroupMembership& membership,
                      const sockaddr_in& from);
