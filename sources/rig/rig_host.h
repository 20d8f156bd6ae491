// What the rig page's host field asks the poller to connect to. Platform-free.
#pragma once

#include <cstdint>
#include <string>

enum class RigHostKind {
    kAddress,        // an IPv4 address, nothing to look up
    kName,           // a host name, looked up (IPv4) at each connection attempt
    kNeverResolves,  // a name under "invalid", which by its definition resolves nowhere
};

struct RigHost {
    RigHostKind kind = RigHostKind::kAddress;
    uint32_t address = 0;  // host order, for kAddress
    std::wstring name;     // the trimmed text, as the status line and the log name it
};

// Empty or blank is this machine (127.0.0.1); a dotted IPv4 address is taken as it is;
// anything else is a name. Names in the special-use domain "invalid" are answered as not
// found without a lookup, as resolvers are asked to do for them, so no query leaves the PC.
RigHost rigHostOf(const std::wstring& typed);
