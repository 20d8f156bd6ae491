// The live labels: Live Status values, the logger receiver's state and the last-post results.
// Win32 only.
#pragma once

#include <windows.h>

#include "status/station_status.h"
#include "system/window_messages_win.h"
#include "ui/window_controls_win.h"

void showLiveStatus(const WindowControls& controls, const StationRecord& status);
// While the demo source runs the label says so, whatever the receiver does.
void setLoggerStateLabel(const WindowControls& controls, LoggerState state, int port,
                         bool demoSourceOn = false);
// The post-result message: wParam a PostTarget, lParam a PostOutcome.
// apiKeyLost: the target's saved key did not load, which the label then says.
void handlePostResult(const WindowControls& controls, WPARAM target, LPARAM outcome,
                      bool apiKeyLost = false);
