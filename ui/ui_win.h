// Window layout, settings form and live labels. Win32 only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "status/station_status.h"
#include "system/window_messages_win.h"
#include "ui/control_ids.h"

constexpr int kPageCount = 7;
constexpr int kLiveRowCount = 11;

// What the program keeps of the main window beside its controls, which it finds by their ids
// (control_ids.h) with GetDlgItem.
struct WindowControls {
    HWND window = nullptr;  // the main window, every control's parent
    std::vector<HWND> pageControls[kPageCount];
    // The API key fields that show their text (Show pressed), per dashboard page.
    bool corvantaKeyShown = false;
    bool wpKeyShown = false;
};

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

std::wstring readWindowText(HWND control);
bool isChecked(HWND box);
// Sets the text of a control that may be missing.
void setControlText(HWND control, const std::wstring& text);
// The selected item's seconds; kFallbackInterval when nothing usable is selected.
int readIntervalCombo(HWND combo);

// Applies the form's fields to settings (the rest of them stays as it is).
void readSettingsForm(const WindowControls& controls, Settings& settings);
// The UDP page's address and port as typed; the port's default when it is not a port.
std::wstring formUdpAddress(const WindowControls& controls);
int formUdpPort(const WindowControls& controls);
// The WP page's warning line, for the URL as it stands in its field.
void showClearTextWarning(const WindowControls& controls);
// The form's own buttons (Show/Hide, the service's web site); true when it handled the id.
bool handleFormCommand(WindowControls& controls, int id);

void showLiveStatus(const WindowControls& controls, const StationRecord& status);
// While test mode runs the label says so, whatever the receiver does.
void setUdpStateLabel(const WindowControls& controls, UdpState state, int port,
                      bool testModeOn = false);
// The post-result message: wParam a PostTarget, lParam a PostOutcome.
// apiKeyLost: the target's saved key did not load, which the label then says.
void handlePostResult(const WindowControls& controls, WPARAM target, LPARAM outcome,
                      bool apiKeyLost = false);
