// Window layout, settings form and live labels. Win32 only.
#pragma once

#include <windows.h>

#include <string>

int scaleForDpi(int value);
void refreshDpi(HWND window);
void createUiFont();
void buildMainWindowControls(HWND window);
void showTabPage(int index);

std::wstring readWindowText(HWND control);
void readSettingsForm();
// WM_COMMAND handlers of the settings form; each returns true when it handled the id.
bool handleFormCommand(int id);

void refreshLiveStatus();
void setUdpStateLabel(int state, int port);
void handlePostResult(WPARAM target, LPARAM succeeded);
