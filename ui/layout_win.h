// The main window's controls: their sizes at the screen's dots per inch, their font, and how
// they are made from the layout table. Win32 only.
#pragma once

#include <windows.h>

#include <string>

#include "settings/settings.h"
#include "ui/window_controls_win.h"

// The screen's dots per inch that every size is scaled by, 96 until measured.
int uiDpi();
void setUiDpi(int dpi);
int scaleForDpi(int value);
void refreshDpi(HWND window);
// The font every control gets; made by createUiFont, freed by deleteUiFont.
void createUiFont();
HFONT uiFont();
void deleteUiFont();

// Creates every control in the window, keeps the page lists and fills the form from the
// settings.
void buildMainWindowControls(HWND window, WindowControls& controls, const Settings& settings,
                             bool startWithWindowsOn);
void showTabPage(const WindowControls& controls, int index);

// Control factories; each sets uiFont on the new control and returns it, null on failure.
// A label's id is 0 unless code finds it later to write to it.
HWND createLabel(HWND parent, const wchar_t* text, int x, int y, int w, int h, int id = 0);
HWND createButton(HWND parent, int id, const wchar_t* text, int x, int y, int w, int h);
HWND createCheckbox(HWND parent, int id, const wchar_t* text, int x, int y, int w);
HWND createEdit(HWND parent, int id, int x, int y, int w, int h, DWORD extraStyle);
HWND createIntervalCombo(HWND parent, int id, int x, int y, int currentSeconds,
                         int minimumSeconds);
// Sets the text of a control that may be missing.
void setControlText(HWND control, const std::wstring& text);
