// Window layout, settings form and live labels. Win32 only.
#pragma once

#include <windows.h>

#include <string>

#include "system/window_messages_win.h"

int scaleForDpi(int value);
void refreshDpi(HWND window);
void createUiFont();
void buildMainWindowControls(HWND window);
void showTabPage(int index);

// Control factories; each sets uiFont on the new control and returns it, null on failure.
HWND createLabel(HWND parent, const wchar_t* text, int x, int y, int w, int h);
HWND createButton(HWND parent, int id, const wchar_t* text, int x, int y, int w, int h);
HWND createCheckbox(HWND parent, int id, const wchar_t* text, int x, int y, int w);
HWND createEdit(HWND parent, int id, int x, int y, int w, int h, DWORD extraStyle);
HWND createIntervalCombo(HWND parent, int id, int x, int y, int currentSeconds,
                         int minimumSeconds);

std::wstring readWindowText(HWND control);
// The selected item's seconds; 5 when nothing usable is selected.
int readIntervalCombo(HWND combo);
// Applies the form to Settings and saves them; false when the file could not be written.
bool readSettingsForm();
// WM_COMMAND handlers of the settings form; each returns true when it handled the id.
bool handleFormCommand(int id);

void refreshLiveStatus();
void setUdpStateLabel(UdpState state, int port);
// The post-result message: wParam a PostTarget, lParam a PostOutcome.
void handlePostResult(WPARAM target, LPARAM outcome);
