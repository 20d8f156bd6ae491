// The messages posted to the main window and what their parameters mean, so that sender and
// receiver use the same names. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "system/worker_states.h"

// The tray icon's callback; lParam is the mouse message.
constexpr UINT WM_TRAYICON = WM_APP + 1;
// The station status changed; no parameters.
constexpr UINT WM_STATUS_CHANGED = WM_APP + 10;
// A source's state changed. wParam: the source's row in the window's source table (SourceRow,
// app/source_worker_win.h); lParam: the run that sent it. The record itself (its state, its
// detail and the run that wrote it) is read from the row's SourceStateSlot
// (system/source_state_win.h); one message stands for every change until the window reads it.
// A source that stopped after an internal failure says so here too, with its failed state.
constexpr UINT WM_SOURCE_STATE = WM_APP + 11;
// wParam: PostTarget (system/worker_states.h); lParam: the post's outcome, its flags, HTTP
// status and error code packed in one word by packPostOutcome (posting/post_attempt.h, which
// the sender and the receiver include), so that the window can tell why it failed.
constexpr UINT WM_POST_RESULT = WM_APP + 12;
static_assert(sizeof(LPARAM) >= sizeof(uint64_t), "a post's outcome travels in lParam whole");
// wParam: UpdateTrigger; lParam: UpdateResult (update/version.h, which the receiver includes).
constexpr UINT WM_UPDATE_RESULT = WM_APP + 13;
// The dashboard Poster stopped after an internal failure; no parameters.
constexpr UINT WM_POSTER_FAILED = WM_APP + 14;

enum UpdateTrigger : int { kUpdateAutomatic = 0, kUpdateManual = 1 };

// Posts to the window when there is one; a null window would post to the calling thread.
// False when nothing was posted.
inline bool postToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window && PostMessageW(window, message, wParam, lParam);
}
