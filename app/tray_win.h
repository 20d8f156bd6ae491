#pragma once

#include <windows.h>

void addTrayIcon();
void removeTrayIcon();
void restoreMainWindow();
void handleTrayMessage(LPARAM lParam);
