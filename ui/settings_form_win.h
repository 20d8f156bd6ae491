// The pages as a settings form: reading the fields and the buttons that only change the form.
// Win32 only.
#pragma once

#include <windows.h>

#include <string>

#include "settings/settings.h"
#include "ui/window_controls_win.h"

std::wstring readWindowText(HWND control);
bool isChecked(HWND box);
// The selected item's seconds; kFallbackInterval when nothing usable is selected.
int readIntervalCombo(HWND combo);

// The selected item's index; 0 (the first item, every choice's default) when none is.
int readChoiceCombo(HWND combo);

// Applies the form's fields to settings (the rest of them stays as it is).
void readSettingsForm(const WindowControls& controls, Settings& settings);
// The UDP page's address and port as typed; the port's default when it is not a port.
std::wstring formUdpAddress(const WindowControls& controls);
int formUdpPort(const WindowControls& controls);
// The WP page's warning line, for the URL as it stands in its field.
void showClearTextWarning(const WindowControls& controls);
// The form's own buttons (Show/Hide, the service's web site); true when it handled the id.
bool handleFormCommand(WindowControls& controls, int id);
// The rig page's program choice changed: the port field follows it when it still holds the
// previous program's default port.
void followRigProgramChoice(WindowControls& controls);

