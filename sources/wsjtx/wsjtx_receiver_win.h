// The WsjtxReceiver worker: WSJT-X, JTDX and programs that send the same UDP messages, into the
// station status. Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/worker_signal_win.h"
#include "settings/forward_list.h"
#include "sources/forward_origins.h"
#include "sources/wsjtx/wsjtx_line.h"
#include "status/station_status.h"
#include "system/source_state_win.h"

// What the listener is started with, a copy of its own; a change means a new listener.
struct WsjtxReceiverSettings {
    std::wstring address;  // as typed; a dotted IPv4 address, a multicast group joined
    int port = 0;
    // A group's datagrams from other PCs are taken too; without it only this PC's own are.
    bool otherPcs = false;
    std::wstring forward;  // the "Forward to" list as typed (settings/forward_list.h)
    // The program's other listeners that are on, which the list may not send to.
    std::vector<OtherListener> others;
};

inline bool operator==(const WsjtxReceiverSettings& a, const WsjtxReceiverSettings& b) {
    return a.address == b.address && a.port == b.port && a.otherPcs == b.otherPcs &&
           a.forward == b.forward && a.others == b.others;
}
inline bool operator!=(const WsjtxReceiverSettings& a, const WsjtxReceiverSettings& b) {
    return !(a == b);
}

// The listener's state is a WsjtxState with the line's detail (sources/wsjtx/wsjtx_line.h).
struct WsjtxReceiverContext {
    WsjtxReceiverSettings settings;
    WorkerSignal* signal = nullptr;
    StatusStore* status = nullptr;
    SourceReporter state;  // told the listener's line this way, with the run of this start
    // While set, messages are received and dropped (the demo source feeds the status instead).
    const std::atomic<bool>* demoSourceOn = nullptr;
    // Every listener's forward sockets, so that what one forwards is not forwarded again.
    ForwardOrigins* forwardOrigins = nullptr;
};

// Body of the WsjtxReceiver worker thread; runs until the signal's stop or a failed socket.
void wsjtxReceiverThread(WsjtxReceiverContext ctx);
