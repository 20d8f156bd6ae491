// The Start with Windows check box's command. Win32 only.
#pragma once

#include <windows.h>

// The check box was clicked: the registry follows it, or the box goes back with a warning.
void handleStartWithWindowsCommand(HWND box, HWND owner);
