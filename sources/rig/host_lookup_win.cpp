#include "sources/rig/host_lookup_win.h"

#include <ws2tcpip.h>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/worker_signal_win.h"
#include "sources/rig/host_lookup_table.h"

namespace {

// An outstanding lookup with what its waiters wait on: set once the answer is in the entry.
struct PendingLookup : HostLookupEntry {
    HANDLE answeredEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HostResolver resolver = nullptr;

    ~PendingLookup() override {
        if (answeredEvent) CloseHandle(answeredEvent);
    }
};

struct HostLookups {
    std::mutex mutex;
    HostLookupTable table;
};

// Never destroyed: a lookup thread may still be inside the system's lookup when the program
// returns from its entry point and the static objects go, and it takes this lock when it ends.
HostLookups& hostLookups() {
    static HostLookups* lookups = new HostLookups;
    return *lookups;
}

// Runs on the lookup's own thread, which holds a Winsock reference of its own: the program's
// WSACleanup at exit must not tear Winsock down under a lookup that is still inside it.
void lookUp(const std::shared_ptr<PendingLookup>& pending) {
    in_addr address = {};
    const int error = pending->resolver(pending->name, address);
    {
        HostLookups& lookups = hostLookups();
        std::lock_guard<std::mutex> lock(lookups.mutex);
        answerHostLookup(lookups.table, *pending, error, address.s_addr);
    }
    SetEvent(pending->answeredEvent);
    WSACleanup();
}

// Starts the lookup's thread; false, with the error, when there is none for it.
bool startLookup(const std::shared_ptr<PendingLookup>& pending, int& error) {
    WSADATA data;
    error = WSAStartup(MAKEWORD(2, 2), &data);
    if (error != 0) return false;
    try {
        std::thread([pending] { lookUp(pending); }).detach();
        return true;
    } catch (const std::system_error&) {
        WSACleanup();
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
}

}  // namespace

int resolveIpv4(const std::wstring& name, in_addr& address) {
    ADDRINFOW hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    int error = GetAddrInfoW(name.c_str(), nullptr, &hints, &found);
    if (error != 0) return error;
    error = WSAHOST_NOT_FOUND;
    for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        error = 0;
        break;
    }
    FreeAddrInfoW(found);
    return error;
}

HostLookup lookUpIpv4(const std::wstring& name, HANDLE stop, DWORD timeoutMs, in_addr& address,
                      int& error, HostResolver resolver) {
    if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return HostLookup::kStopped;
    auto fresh = std::make_shared<PendingLookup>();
    if (!fresh->answeredEvent) {
        error = static_cast<int>(GetLastError());
        return HostLookup::kNotFound;
    }
    fresh->resolver = resolver;

    HostLookups& lookups = hostLookups();
    std::shared_ptr<HostLookupEntry> joined;
    {
        std::lock_guard<std::mutex> lock(lookups.mutex);
        switch (joinHostLookup(lookups.table, name, fresh, joined)) {
            case HostLookupJoin::kFull:
                return HostLookup::kTooMany;
            case HostLookupJoin::kStarted:
                // Started under the lock, so that nobody shares a lookup whose thread never came.
                if (!startLookup(fresh, error)) {
                    dropHostLookup(lookups.table, *fresh);
                    return HostLookup::kNotFound;
                }
                break;
            case HostLookupJoin::kShared:
                break;
        }
    }
    // Only this file adds entries, each a PendingLookup.
    const auto pending = std::static_pointer_cast<PendingLookup>(joined);

    const WorkerWake wake = waitForStopOr(stop, pending->answeredEvent, timeoutMs);
    const DWORD waitError = GetLastError();
    std::lock_guard<std::mutex> lock(lookups.mutex);
    leaveHostLookup(*pending);
    switch (wake) {
        case WorkerWake::kStop:
            return HostLookup::kStopped;
        case WorkerWake::kTimedOut:
            error = WSAETIMEDOUT;
            return HostLookup::kNotFound;
        case WorkerWake::kFailed:
            error = static_cast<int>(waitError);
            return HostLookup::kNotFound;
        case WorkerWake::kEvent:
            break;
    }
    error = pending->error;
    if (error != 0) return HostLookup::kNotFound;
    address.s_addr = pending->address;
    return HostLookup::kFound;
}

size_t outstandingHostLookups() {
    HostLookups& lookups = hostLookups();
    std::lock_guard<std::mutex> lock(lookups.mutex);
    return lookups.table.running.size();
}

int hostLookupWaiters() {
    HostLookups& lookups = hostLookups();
    std::lock_guard<std::mutex> lock(lookups.mutex);
    int waiting = 0;
    for (const auto& entry : lookups.table.running) waiting += entry->waiting;
    return waiting;
}
