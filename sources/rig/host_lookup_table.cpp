/*
 * Shares one running lookup among callers asking for the same name. A join finds or adds an entry
 * and counts the caller in waiting; answering or dropping takes the entry out of running, and
 * waiters then read it through their own shared_ptr. Nothing here locks, so callers must hold one
 * lock around these calls.
 */
#include "sources/rig/host_lookup_table.h"

#include <algorithm>

namespace {

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool sameName(const std::wstring& a, const std::wstring& b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
}

void removeRunning(HostLookupTable& table, const HostLookupEntry& entry) {
    auto& running = table.running;
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [&entry](const auto& e) { return e.get() == &entry; }),
                  running.end());
}

}  // namespace

HostLookupJoin joinHostLookup(HostLookupTable& table, const std::wstring& name,
                              std::shared_ptr<HostLookupEntry> fresh,
                              std::shared_ptr<HostLookupEntry>& entry) {
    for (const auto& running : table.running) {
        if (!sameName(running->name, name)) continue;
        entry = running;
        ++entry->waiting;
        return HostLookupJoin::kShared;
    }
    // Checked after the search, so with four lookups running a fifth caller can still share one of
    // them; only a new name is refused.
    if (table.running.size() >= kMostHostLookups) {
        entry.reset();
        return HostLookupJoin::kFull;
    }
    entry = std::move(fresh);
    entry->name = name;
    entry->waiting = 1;
    entry->answered = false;
    table.running.push_back(entry);
    return HostLookupJoin::kStarted;
}

void leaveHostLookup(HostLookupEntry& entry) {
    // Reaching 0 removes nothing: the entry stays in running, and a later join can raise the count
    // again.
    if (entry.waiting > 0) --entry.waiting;
}

void answerHostLookup(HostLookupTable& table, HostLookupEntry& entry, int error, uint32_t address) {
    entry.answered = true;
    entry.error = error;
    entry.address = error == 0 ? address : 0;
    // Last, because the table may hold the final reference to entry.
    removeRunning(table, entry);
}

void dropHostLookup(HostLookupTable& table, const HostLookupEntry& entry) { removeRunning(table, entry); }
