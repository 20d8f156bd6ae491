/*
 * Declares the date stamp for today and the handler for a finished check's message parameters.
 */
#pragma once

#include <windows.h>

#include <string>

std::wstring todayStamp();
void handleUpdateResult(WPARAM manual, LPARAM result);
