// The JS8Call listener worker: the JSON datagrams of JS8Call's UDP API, into the station status.
// Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/worker_signal_win.h"
#include "settings/forward_list.h"
#include "sources/forward_origins.h"
#include "status/station_status.h"
#include "system/source_state_win.h"

// What the listener is started with, a copy of its own; a change means a new listener.
struct Js8callListenerSettings {
    std::wstring address;  // as typed; a dotted IPv4 address, a multicast group joined
    int port = 0;
    std::wstring forward;  // the "Forward to" list as typed (settings/forward_list.h)
    bool otherPcs = false;  // a group's datagrams from other PCs are taken too
    // The program's other listeners that are on, which the list may not send to.
    std::vector<OtherListener> others;
};

inline bool operator==(const Js8callListenerSettings& a, const Js8callListenerSettings& b) {
    return a.address == b.address && a.port == b.port && a.forward == b.forward &&
           a.otherPcs == b.otherPcs && a.others == b.others;
}
inline bool operator!=(const Js8callListenerSettings& a, const Js8callListenerSettings& b) {
    return !(a == b);
}

// The listener's state is a Js8State with the line's detail (sources/js8call/js8_line.h).
struct Js8callListenerContext {
    Js8callListenerSettings settings;
    WorkerSignal* signal = nullptr;
    StatusStore* status = nullptr;
    SourceReporter state;  // told the listener's line this way, with the run of this start
    // While set, datagrams are received and dropped (the demo source feeds the status instead).
    const std::atomic<bool>* demoSourceOn = nullptr;
    // Every listener's forward sockets, so that what one forwards is not forwarded again.
    ForwardOrigins* forwardOrigins = nullptr;
};

// Body of the JS8Call listener's worker thread; runs until the signal's stop or a failed socket.
void js8callListenerThread(Js8callListenerContext ctx);
