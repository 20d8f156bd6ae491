// Start with Windows through the current user's Run key. Win32 only.
#pragma once

#include <windows.h>

#include <string>

std::wstring readRunValue();
bool legacyShortcutExists();
bool setStartWithWindows(bool on);
bool isStartWithWindowsOn();
void syncStartWithWindows();
// The check box was clicked: the registry follows it, or the box goes back with a warning.
void handleStartWithWindowsCommand(HWND box, HWND owner);
