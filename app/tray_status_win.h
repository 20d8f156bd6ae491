// The tray icon tells the live state: its tooltip follows the station and each dashboard's
// posts, and a balloon says when posting to a dashboard keeps failing and when it works again.
// Everything here runs on the window's thread; no worker touches the shell. Win32 only.
#pragma once

#include <windows.h>

#include "posting/post_attempt.h"
#include "system/worker_states.h"

// The station's state or the dashboards' settings changed: the tooltip follows, now or when the
// gap since its last change ends.
void followTrayTip();
// One post's result, as its message carried it: the tooltip follows, and a balloon when the
// dashboard's posts started to fail or work again (unless the user turned balloons off).
void followPostResult(PostTarget target, const PostAttempt& outcome);
// WM_TIMER of the main window; true when it was the tooltip's.
bool handleTrayTipTimer(WPARAM timerId);
