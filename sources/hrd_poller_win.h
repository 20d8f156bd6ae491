// The HrdPoller worker: Ham Radio Deluxe over TCP into the station status. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/worker_signal_win.h"
#include "status/station_status.h"

// What one connection uses, copied again before every connect so that saved settings apply
// at the next reconnect.
struct HrdConnectionSettings {
    std::wstring host;
    int32_t port = 0;
    int32_t interval = 0;
    std::wstring mycall;
    std::wstring opcall;
};

struct HrdPollerContext {
    WorkerSignal* signal = nullptr;
    StatusState* status = nullptr;
    HWND stateLabel = nullptr;  // the HRD page's state text
    std::wstring settingsFilePath;  // the controls report is dumped beside it
    std::function<HrdConnectionSettings()> currentSettings;
};

// Body of the HrdPoller worker thread; runs while the signal's running flag is set.
void hrdPollerThread(HrdPollerContext ctx);
