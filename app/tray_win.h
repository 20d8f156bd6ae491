#pragma once

#include <windows.h>

void addTrayIcon();
void removeTrayIcon();
void restoreMainWindow();
// Opens the folder of vantrel.log in Explorer.
void openLogFolder();
void handleTrayMessage(LPARAM lParam);
