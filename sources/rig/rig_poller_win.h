// The RigPoller worker: the rig control program the rig page names (rig_programs_win.h) over TCP
// into the station status. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "base/worker_signal_win.h"
#include "settings/rig_program.h"
#include "sources/rig/rig_state.h"
#include "status/station_status.h"
#include "system/source_state_win.h"

// What the poller is started with, a copy of its own; a change means a new poller.
struct RigPollerSettings {
    int32_t program = kRigProgramHrd;  // RigProgram
    std::wstring host;
    int32_t port = 0;
    int32_t interval = 0;  // seconds between polls
    std::wstring mycall;
    std::wstring opcall;
};

inline bool operator==(const RigPollerSettings& a, const RigPollerSettings& b) {
    return a.program == b.program && a.host == b.host && a.port == b.port &&
           a.interval == b.interval && a.mycall == b.mycall && a.opcall == b.opcall;
}
inline bool operator!=(const RigPollerSettings& a, const RigPollerSettings& b) {
    return !(a == b);
}

struct RigPollerContext {
    RigPollerSettings settings;
    WorkerSignal* signal = nullptr;
    StatusStore* status = nullptr;
    // Told the poller's state (a RigState; with kConnected the radio the program named at the
    // set-up as the detail) this way, with the run of this start.
    SourceReporter state;
    std::wstring settingsFilePath;  // HRD's controls report is dumped beside it
};

// Body of the RigPoller worker thread; runs until the signal's stop.
void rigPollerThread(RigPollerContext ctx);
