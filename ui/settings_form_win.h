// The pages as a settings form: filling the fields, reading them back, and the buttons that
// only change the form.
// Win32 only.
#pragma once

#include <windows.h>

#include <string>

#include "settings/settings.h"
#include "ui/control_text_win.h"
#include "ui/window_controls_win.h"

// Fills the fields from settings (the combos were selected when made) and the labels that
// follow them; the form then knows the program its rig choice shows.
void fillSettingsForm(WindowControls& controls, const Settings& settings, bool startWithWindowsOn);
// Applies the form's fields to settings (the rest of them stays as it is).
void readSettingsForm(const WindowControls& controls, Settings& settings);
// The logger page's address and port as typed; the port's default when it is not a port.
std::wstring formLoggerAddress(const WindowControls& controls);
int formLoggerPort(const WindowControls& controls);
// The WP page's warning line, for the URL as it stands in its field.
void showClearTextWarning(const WindowControls& controls);
// The form's own buttons (Show/Hide, the service's web site); true when it handled the id.
bool handleFormCommand(WindowControls& controls, int id);
// The rig page's program choice changed: the port field follows it when it still holds the
// previous program's default port.
void followRigProgramChoice(WindowControls& controls);

