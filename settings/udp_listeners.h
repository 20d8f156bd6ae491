// The program's UDP listeners as one table, for the rule that no listener forwards to another:
// each one's name, whether it is on and where it listens. Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/forward_list.h"
#include "settings/settings.h"

enum class UdpListenerKind { kLogger, kWsjtx, kJs8call };

struct UdpListenerRow {
    UdpListenerKind kind;
    const wchar_t* name;  // as a refused "Forward to" entry names it
    bool Settings::*enabled;
    std::wstring Settings::*address;
    int32_t Settings::*port;
};

extern const UdpListenerRow kUdpListenerRows[3];

// The listeners besides self that are on and have an address that parses: where a datagram
// forwarded by self would be taken again.
std::vector<OtherListener> otherUdpListeners(const Settings& settings, UdpListenerKind self);
