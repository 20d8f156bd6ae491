#pragma once

#include <windows.h>

#include <string>

std::wstring todayStamp();
// The update-result message: wParam an UpdateTrigger, lParam an UpdateResult.
void handleUpdateResult(WPARAM trigger, LPARAM result);
