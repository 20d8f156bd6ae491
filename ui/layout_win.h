// The main window's controls: their sizes at the screen's dots per inch, their font, and how
// they are made from the layout table. Win32 only.
#pragma once

#include <windows.h>


#include "settings/settings.h"
#include "ui/window_controls_win.h"

int scaleForDpi(const UiLook& look, int value);
// Takes the window's own dots per inch, or the screen's where Windows has no per-window value.
void refreshDpi(UiLook& look, HWND window);
void createUiFont(UiLook& look);
void deleteUiFont(UiLook& look);

// Creates every control in the window, keeps the page lists and fills the form from the
// settings.
void buildMainWindowControls(HWND window, WindowControls& controls, const Settings& settings,
                             bool startWithWindowsOn);
void showTabPage(const WindowControls& controls, int index);

// Control factories; each is scaled and given the font of look, and returns the new control,
// null on failure. A label's id is 0 unless code finds it later to write to it.
HWND createLabel(const UiLook& look, HWND parent, const wchar_t* text, int x, int y, int w, int h,
                 int id = 0);
HWND createButton(const UiLook& look, HWND parent, int id, const wchar_t* text, int x, int y, int w,
                  int h);
HWND createCheckbox(const UiLook& look, HWND parent, int id, const wchar_t* text, int x, int y,
                    int w);
HWND createEdit(const UiLook& look, HWND parent, int id, int x, int y, int w, int h,
                DWORD extraStyle);
HWND createIntervalCombo(const UiLook& look, HWND parent, int id, int x, int y,
                         int currentSeconds, int minimumSeconds);
