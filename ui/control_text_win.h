// The control primitives every part of the window shares: a control's text, a check box's
// mark and a combo box's selection, set and read. Win32 only.
#pragma once

#include <windows.h>

#include <string>

// Sets the text of a control that may be missing.
void setControlText(HWND control, const std::wstring& text);
std::wstring readWindowText(HWND control);

// Only ever checks: a fresh box starts unchecked, and a missing one is left alone.
void setChecked(HWND box, bool checked);
bool isChecked(HWND box);

// The selected item's seconds; kFallbackInterval when nothing usable is selected.
int readIntervalCombo(HWND combo);
// The selected item's index; 0 (the first item, every choice's default) when none is.
int readChoiceCombo(HWND combo);
