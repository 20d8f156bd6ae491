// A host name's IPv4 address, looked up so that a stop never waits for it. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <string>

// The longest a lookup is waited for; a name still unanswered then counts as not found.
constexpr DWORD kHostLookupMilliseconds = 10000;

enum class HostLookup {
    kFound,
    kNotFound,
    kStopped,
    kTooMany,  // kMostHostLookups of other names are outstanding: none started for this one
};

// Looks a name up: 0 with the IPv4 address (network order), or the Winsock error. May take as
// long as the name server does.
using HostResolver = int (*)(const std::wstring& name, in_addr& address);

// The system's lookup (IPv4 only).
int resolveIpv4(const std::wstring& name, in_addr& address);

// Looks the name up with the resolver on a thread of its own and waits for the answer, the stop
// event or the time limit, whichever comes first. A lookup of the same name that is still
// outstanding (one an earlier wait gave up on, or another caller's) is waited on instead of
// starting another. A lookup nobody waits for any more runs on by itself and its answer is
// dropped: the system's lookup cannot be cancelled, and a Save must not wait on a slow name
// server. After kNotFound, error holds the Winsock error (WSAETIMEDOUT for the limit).
HostLookup lookUpIpv4(const std::wstring& name, HANDLE stop, DWORD timeoutMs, in_addr& address,
                      int& error, HostResolver resolver = resolveIpv4);

// How many lookups are outstanding in the process (each a thread that ends when its answer
// comes).
size_t outstandingHostLookups();
// And how many callers wait for them now.
int hostLookupWaiters();
