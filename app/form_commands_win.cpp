#include "app/form_commands_win.h"

#include <windows.h>

#include <string>

#include "app/app_state_win.h"
#include "app/source_table_win.h"
#include "app/tray_status_win.h"
#include "app/workers_win.h"
#include "posting/clear_text_url.h"
#include "settings/settings_store_win.h"
#include "settings/udp_listeners.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"
#include "ui/layout_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"

namespace {

void showSaveOutcome(bool saved) {
    HWND owner = appState.mainWindow.load();
    if (saved) {
        MessageBoxW(owner, L"Settings saved.", L"Vantrel", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A failed save changes nothing in the file, so the values saved before are still there;
    // the new ones are in use until the program ends, but they would be lost then.
    const std::wstring text =
        L"Settings could not be saved: settings.ini was not changed.\n\n" +
        appState.settingsFilePath + L"\n\nThe new values apply until Vantrel is closed.";
    MessageBoxW(owner, text.c_str(), L"Vantrel", MB_OK | MB_ICONWARNING);
}

}  // namespace

void saveSettingsCommand() {
    const WindowControls& c = appState.controls;

    Settings next = appState.settings;
    readSettingsForm(c, next);
    // What a field could not hold as typed reads as it was stored, at once, not after a restart.
    showStoredNumbers(c, next);
    appState.settings = next;
    handPosterTargets();
    const bool saved = saveSettings(appState.settingsFilePath, next);
    noteWpUrlInUse();
    // The saved lists as the listeners will read them, with the PC's addresses as they are now.
    showForwardChecks(c);
    // A running receiver or poller is stopped and a new one starts with the saved settings at
    // once, without the pause that follows a failure.
    followSourcesAfterSave(next);
    // A dashboard switched on or off comes into or goes out of the tray's tooltip.
    followTrayTip();

    showSaveOutcome(saved);
}

void startLoggerReceiverFromForm() {
    const WindowControls& c = appState.controls;
    startSource(kSourceLogger,
                LoggerReceiverSettings{
                    formLoggerAddress(c), formLoggerPort(c), formLoggerForward(c),
                    otherUdpListeners(appState.settings, UdpListenerKind::kLogger)});
}

void noteWpUrlInUse() {
    showClearTextWarning(appState.controls);
    // Only the UI thread gets here. One line a run: the URL is the operator's choice, and a
    // line for every save would bury the log.
    static bool logged = false;
    if (logged || !sendsKeyInClearText(appState.settings.wp.url)) return;
    logged = true;
    logEvent(std::string(
        "WP dashboard URL is not encrypted (http): the API key is sent in clear text"));
}

void loggerEnableCommand() {
    HWND window = appState.controls.window;
    if (isChecked(GetDlgItem(window, kIdLoggerEnable))) {
        startLoggerReceiverFromForm();
    } else {
        stopSource(kSourceLogger);
        kSourceTable[kSourceLogger].showOff();
    }
}

void demoSourceCommand() {
    const WindowControls& c = appState.controls;
    if (isChecked(GetDlgItem(c.window, kIdDemoSource))) {
        startSource(kSourceDemo, std::monostate{});
    } else {
        stopSource(kSourceDemo);
        kSourceTable[kSourceDemo].showOff();
    }
}
