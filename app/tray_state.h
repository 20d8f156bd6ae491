// What the tray icon's tooltip and balloons know, kept by the window's thread alone.
// Platform-free.
#pragma once

#include <cstdint>
#include <string>

#include "system/worker_states.h"
#include "ui/post_alert.h"
#include "ui/tray_text.h"

// The tooltip changes at most this often, however fast the station's state does.
constexpr uint64_t kTrayTipGapMilliseconds = 1000;

struct TrayStatus {
    // What the icon shows, also when it is added again after the shell restarted.
    std::wstring tip = L"Vantrel";
    uint64_t tipShownAt = 0;   // milliseconds since boot of the last change handed to the shell
    bool tipTimerSet = false;  // a change waits for the gap to end
    DashboardTip dashboards[kPostTargetCount];
    PostAlertState alerts[kPostTargetCount];
};
