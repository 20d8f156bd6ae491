// The tray icon: adding it (again after the shell restarts), its menu and its clicks. Win32 only.
#pragma once

#include <windows.h>

// Adds the icon; when the shell refuses (not ready yet at logon), tries again a few times over
// the first minute.
void addTrayIcon();
// The shell's broadcast after it (re)started: every icon it had is gone, so add ours again.
UINT taskbarCreatedMessage();
void addTrayIconAgain();
// WM_TIMER of the main window; true when it was the icon's retry.
bool handleTrayTimer(WPARAM timerId);
void removeTrayIcon();
void restoreMainWindow();
// Opens the folder of vantrel.log in Explorer.
void openLogFolder();
void handleTrayMessage(LPARAM lParam);
