// The HrdPoller worker: Ham Radio Deluxe over TCP into the station status. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "base/worker_signal_win.h"
#include "sources/hrd_state.h"
#include "status/station_status.h"

// What the poller is started with, a copy of its own; a change means a new poller.
struct HrdPollerSettings {
    std::wstring host;
    int32_t port = 0;
    int32_t interval = 0;  // seconds between polls
    std::wstring mycall;
    std::wstring opcall;
};

inline bool operator==(const HrdPollerSettings& a, const HrdPollerSettings& b) {
    return a.host == b.host && a.port == b.port && a.interval == b.interval &&
           a.mycall == b.mycall && a.opcall == b.opcall;
}
inline bool operator!=(const HrdPollerSettings& a, const HrdPollerSettings& b) {
    return !(a == b);
}

// The radio HRD named at the newest set-up, for the window's "Connected" text: the message
// says the state and the window reads the name here, so a message that is never read (the
// window already gone) leaves nothing behind.
struct HrdRadioName {
    std::mutex mutex;
    std::wstring text;
};

// WM_HRD_STATE: wParam an HrdState, lParam the poller's run (WorkerSignal::run) that sent it.
struct HrdPollerContext {
    HrdPollerSettings settings;
    WorkerSignal* signal = nullptr;
    StatusStore* status = nullptr;
    HWND window = nullptr;  // told the poller's state with WM_HRD_STATE
    HrdRadioName* radioName = nullptr;
    std::wstring settingsFilePath;  // the controls report is dumped beside it
};

// Body of the HrdPoller worker thread; runs until the signal's stop.
void hrdPollerThread(HrdPollerContext ctx);
