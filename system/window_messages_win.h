// The messages posted to the main window and what their parameters mean, so that sender and
// receiver use the same names. Win32 only.
#pragma once

#include <windows.h>

#include "system/worker_states.h"

// The tray icon's callback; lParam is the mouse message.
constexpr UINT WM_TRAYICON = WM_APP + 1;
// The station status changed; no parameters.
constexpr UINT WM_STATUS_CHANGED = WM_APP + 10;
// wParam: UdpState (system/worker_states.h); lParam: the port.
constexpr UINT WM_UDP_STATE = WM_APP + 11;
// wParam: PostTarget; lParam: PostOutcome.
constexpr UINT WM_POST_RESULT = WM_APP + 12;
// wParam: UpdateTrigger; lParam: UpdateResult (update/version.h, which the receiver includes).
constexpr UINT WM_UPDATE_RESULT = WM_APP + 13;
// A worker stopped after an internal failure; wParam: FailedWorker. (The UDP receiver says so
// with WM_UDP_STATE and kUdpFailed.)
constexpr UINT WM_WORKER_FAILED = WM_APP + 14;
// wParam: RigState (sources/rig/rig_state.h); lParam: the poller's run that sent it, so that the
// window drops what a poller stopped since still had on its way.
constexpr UINT WM_RIG_STATE = WM_APP + 15;

// wParam: WsjtxState (sources/wsjtx/wsjtx_line.h); lParam: the WSJT-X listener's run that sent it. The
// line to show, and the run that wrote it, are read from the listener's WsjtxStatusLine; one
// message stands for every change until the window reads them. (The listener says so with
// kFailed when it stopped after an internal failure.)
constexpr UINT WM_WSJTX_STATE = WM_APP + 20;

enum FailedWorker : int { kFailedRigPoller = 0, kFailedDemoSource = 1, kFailedPoster = 2 };

enum UpdateTrigger : int { kUpdateAutomatic = 0, kUpdateManual = 1 };

// Posts to the window when there is one; a null window would post to the calling thread.
// False when nothing was posted.
inline bool postToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window && PostMessageW(window, message, wParam, lParam);
}
