// The logger receiver worker: logger datagrams into the station status. Win32 only.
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

// What the receiver is started with, a copy of its own; a change means a new receiver.
struct LoggerReceiverSettings {
    std::wstring address;  // as typed; only a dotted IPv4 address is bound
    int port = 0;
    std::wstring forward;  // the "Forward to" list as typed (settings/forward_list.h)
    // The program's other listeners that are on, which the list may not send to.
    std::vector<OtherListener> others;
};

inline bool operator==(const LoggerReceiverSettings& a, const LoggerReceiverSettings& b) {
    return a.address == b.address && a.port == b.port && a.forward == b.forward && a.others == b.others;
}
inline bool operator!=(const LoggerReceiverSettings& a, const LoggerReceiverSettings& b) {
    return !(a == b);
}

struct LoggerReceiverContext {
    LoggerReceiverSettings settings;
    WorkerSignal* signal = nullptr;
    StatusStore* status = nullptr;
    SourceReporter state;  // told the receiver's state (a LoggerState) this way
    std::wstring settingsFilePath;  // the last datagram is dumped beside it
    // While set, datagrams are received and dropped (the demo source feeds the status instead).
    const std::atomic<bool>* demoSourceOn = nullptr;
    // Every listener's forward sockets, so that what one forwards is not forwarded again.
    ForwardOrigins* forwardOrigins = nullptr;
};

// Body of the logger receiver worker thread; runs until the signal's stop or a failed socket.
void loggerReceiverThread(LoggerReceiverContext ctx);
