// A host name's IPv4 address, looked up so that a stop never waits for it. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

// The longest a lookup is waited for; a name still unanswered then counts as not found.
constexpr DWORD kHostLookupMilliseconds = 10000;

enum class HostLookup { kFound, kNotFound, kStopped };

// Looks the name up (IPv4 only) on a thread of its own and waits for the answer, the stop event
// or the time limit, whichever comes first. A lookup left behind by a stop or the limit ends by
// itself and its answer is dropped: the system's lookup cannot be cancelled, and a Save must not
// wait on a slow name server. After kNotFound, error holds the Winsock error (WSAETIMEDOUT for the
// limit).
HostLookup lookUpIpv4(const std::wstring& name, HANDLE stop, DWORD timeoutMs, in_addr& address,
                      int& error);
