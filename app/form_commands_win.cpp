#include "app/form_commands_win.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "app/app_state_win.h"
#include "app/workers_win.h"
#include "posting/clear_text_url.h"
#include "settings/settings_store_win.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"
#include "ui/live_text.h"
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

    // Only the UI thread writes Settings, so reading it here needs no lock.
    Settings next = appState.settings;
    readSettingsForm(c, next);
    {
        std::lock_guard<std::mutex> lock(appState.settingsMutex);
        appState.settings = next;
    }
    handPosterTargets();
    const bool saved = saveSettings(appState.settingsFilePath, next);
    noteWpUrlInUse();

    if (followUdpReceiverSettings(next.udpEnabled, udpReceiverSettingsFrom(next)) ==
        WorkerStep::kStart) {
        // Shown until the new receiver says how its start went.
        setControlText(GetDlgItem(c.window, kIdUdpState), L"Starting...");
    }
    // A running poller is stopped and a new one connects with the saved settings at once,
    // without the pause that follows a failure.
    followRigPollerSettings(next.hrdEnabled, rigPollerSettingsFrom(next));
    if (!next.hrdEnabled) setControlText(GetDlgItem(c.window, kIdHrdState), L"Disabled");
    // Whatever the step, the listener's next report replaces this; a stopped one sends none.
    followWsjtxReceiverSettings(next.wsjtxEnabled, wsjtxReceiverSettingsFrom(next));
    setControlText(GetDlgItem(c.window, kIdWsjtxState), next.wsjtxEnabled ? L"Starting..." : L"Disabled");

    showSaveOutcome(saved);
}

void startUdpReceiverFromForm() {
    const WindowControls& c = appState.controls;
    startUdpReceiver(UdpReceiverSettings{formUdpAddress(c), formUdpPort(c)});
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

void udpEnableCommand() {
    HWND window = appState.controls.window;
    if (isChecked(GetDlgItem(window, kIdUdpEnable))) {
        setControlText(GetDlgItem(window, kIdUdpState), L"Starting...");
        startUdpReceiverFromForm();
    } else {
        stopUdpReceiver();
    }
}

void testModeCommand() {
    const WindowControls& c = appState.controls;
    if (isChecked(GetDlgItem(c.window, kIdTestMode))) {
        startDemoSource();
        setControlText(GetDlgItem(c.window, kIdUdpState), kTestModeUdpText);
    } else {
        stopDemoSource();
        setUdpStateLabel(c, appState.udpReceiver.running.load() ? kUdpListening : kUdpStopped,
                         formUdpPort(c));
    }
}
