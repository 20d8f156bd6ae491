// Start with Windows through the current user's Run key. Win32 only.
#pragma once

#include <windows.h>

#include <string>

std::wstring readRunValue();
bool legacyShortcutExists();
bool setStartWithWindows(bool on);
bool isStartWithWindowsOn();
void syncStartWithWindows();
