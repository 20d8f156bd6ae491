// Start-up and the ways out of the program; all called on the UI thread.
#pragma once

#include <windows.h>

#include <string>

// Everything before the message loop: settings from the file at settingsPath, the window (its
// procedure given by the entry point, since it calls back into this file), its workers, the
// tray icon, the automatic update check. Null when the window could not be made (nothing left
// running then).
HWND startUp(HINSTANCE instance, const std::wstring& settingsPath, WNDPROC windowProc);

// Asks first; on yes ends every worker, removes the tray icon and destroys the window.
void confirmExit(HWND owner);

// After the message loop: whatever is still running ends.
void shutDown();

// Brings the running instance's window forward, for a second start.
void showOtherInstance();
