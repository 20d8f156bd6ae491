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
// After Save: each number field shows the value stored from it (a port out of range its
// default, a repost wait past the longest the longest), not what was typed.
void showStoredNumbers(const WindowControls& controls, const Settings& settings);
// The logger page's address and port as typed; the port's default when it is not a port.
std::wstring formLoggerAddress(const WindowControls& controls);
int formLoggerPort(const WindowControls& controls);
// The WP page's warning line, for the URL as it stands in its field.
void showClearTextWarning(const WindowControls& controls);
// The line under each listener's "Forward to" field: the entries it will not use, for the list,
// the listener's address and its port, and the other listeners' boxes, addresses and ports, as
// they stand in their fields.
void showForwardChecks(const WindowControls& controls);
// True for a field the lines above follow (a "Forward to" list, a listener's address or port).
bool isForwardCheckInput(int id);
// True for a listener's box that switches it on, which the lines above also follow.
bool isForwardCheckBox(int id);
// True for one of those lines.
bool isForwardCheckLine(int id);
// The logger page's "Forward to" list as typed.
std::wstring formLoggerForward(const WindowControls& controls);
// The form's own buttons (Show/Hide, the service's web site); true when it handled the id.
bool handleFormCommand(WindowControls& controls, int id);
// The rig page's program choice changed: the port field follows it when it still holds the
// previous program's default port.
void followRigProgramChoice(WindowControls& controls);

