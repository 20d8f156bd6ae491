// The address the UDP receiver binds, as typed into the form or the settings file.
// Platform-free.
#pragma once

#include <cstdint>
#include <string>

// The typed text without blanks at either end: what is bound, saved and shown.
std::wstring listenAddressText(const std::wstring& typed);

// A dotted IPv4 address of exactly four decimal parts 0..255, without leading zeros (which
// some readers take as octal), as a host-order number. Anything else, an empty text or a host
// name included, is refused rather than widened to every interface.
bool parseListenAddress(const std::wstring& text, uint32_t& hostOrder);

// A port a listener may bind: 1..65535. A hand-edited file can hold any number, and a socket
// call would quietly take it modulo 65536 (70000 is 4464) or as "any free port" (0).
bool isListenPort(int32_t port);

// An address in 224.0.0.0-239.255.255.255 (host order): a multicast group, which a listener
// joins instead of binding, so that several programs on the same port all receive.
bool isMulticastGroup(uint32_t hostOrder);
