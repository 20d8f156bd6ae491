// Which host-name lookups are outstanding in the process and who still waits for each: one
// lookup per name, shared by everyone who asks for that name while it runs, and only a few in
// all, since the system's lookup cannot be cancelled and a name server that never answers
// would otherwise leave a thread behind at every attempt. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The most lookups outstanding at once, those nobody waits for any more included: each is a
// thread that ends only when the system's lookup returns.
constexpr size_t kMostHostLookups = 4;

// One outstanding lookup. The caller that starts it may hand in a type of its own derived from
// this (with whatever its waiters wait on); the table only keeps and finds it.
struct HostLookupEntry {
    virtual ~HostLookupEntry() = default;
    std::wstring name;
    int waiting = 0;  // callers waiting for the answer now; 0 once nobody wants it
    bool answered = false;
    int error = 0;          // the lookup's own error, 0 when found
    uint32_t address = 0;   // network order, when found
};

struct HostLookupTable {
    // Outstanding lookups, answered ones not among them: a name that was not found is looked
    // up afresh at the next request, since it may resolve by then.
    std::vector<std::shared_ptr<HostLookupEntry>> running;
};

enum class HostLookupJoin {
    kShared,   // the name's lookup was already running: wait on it
    kStarted,  // fresh was added: the caller starts its lookup
    kFull,     // kMostHostLookups are outstanding for other names: no lookup now
};

// A caller asks for the name, with a fresh entry (not null) to start should none run for it:
// entry becomes the lookup it is to wait on (null for kFull), and the caller counts as waiting
// until it leaves. Names are matched without regard to ASCII case.
HostLookupJoin joinHostLookup(HostLookupTable& table, const std::wstring& name,
                              std::shared_ptr<HostLookupEntry> fresh,
                              std::shared_ptr<HostLookupEntry>& entry);

// The caller stops waiting: it has the answer, its time ran out or it was stopped.
void leaveHostLookup(HostLookupEntry& entry);

// The lookup's answer: it is no longer outstanding, and those still waiting read the answer.
void answerHostLookup(HostLookupTable& table, HostLookupEntry& entry, int error, uint32_t address);

// A lookup that never started (no thread for it) is no longer outstanding either.
void dropHostLookup(HostLookupTable& table, const HostLookupEntry& entry);
