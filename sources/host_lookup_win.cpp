#include "sources/host_lookup_win.h"

#include <ws2tcpip.h>

#include <memory>
#include <system_error>
#include <thread>

#include "base/worker_signal_win.h"

namespace {

// Shared by the waiting worker and the lookup thread; whichever lets go last frees it.
struct LookupState {
    std::wstring name;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    in_addr address = {};
    int error = 0;

    ~LookupState() {
        if (done) CloseHandle(done);
    }
};

void lookUp(LookupState& state) {
    ADDRINFOW hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    state.error = GetAddrInfoW(state.name.c_str(), nullptr, &hints, &found);
    if (state.error == 0) {
        state.error = WSAHOST_NOT_FOUND;
        for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
            if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
            state.address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
            state.error = 0;
            break;
        }
        FreeAddrInfoW(found);
    }
    SetEvent(state.done);
}

}  // namespace

HostLookup lookUpIpv4(const std::wstring& name, HANDLE stop, DWORD timeoutMs, in_addr& address,
                      int& error) {
    if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return HostLookup::kStopped;
    auto state = std::make_shared<LookupState>();
    state->name = name;
    error = static_cast<int>(GetLastError());
    if (!state->done) return HostLookup::kNotFound;
    try {
        std::thread([state] { lookUp(*state); }).detach();
    } catch (const std::system_error&) {
        // No thread for it: looked up here, where only its own time limit can end the wait.
        lookUp(*state);
    }
    switch (waitForStopOr(stop, state->done, timeoutMs)) {
        case WorkerWake::kStop:
            return HostLookup::kStopped;
        case WorkerWake::kTimedOut:
            error = WSAETIMEDOUT;
            return HostLookup::kNotFound;
        case WorkerWake::kFailed:
            error = static_cast<int>(GetLastError());
            return HostLookup::kNotFound;
        case WorkerWake::kEvent:
            break;
    }
    error = state->error;
    if (error != 0) return HostLookup::kNotFound;
    address = state->address;
    return HostLookup::kFound;
}
