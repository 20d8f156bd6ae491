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
#include "ui/ui_win.h"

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
    const bool udpWasRunning = appState.udpReceiver.running.load();
    const bool hrdWasRunning = appState.hrdPoller.running.load();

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

    if (next.udpEnabled) {
        if (udpWasRunning) {
            stopUdpReceiver();
        } else {
            setControlText(c.udpStateLabel, L"Starting...");
        }
        startUdpReceiverFromForm();
    } else if (udpWasRunning) {
        stopUdpReceiver();
    }

    if (next.hrdEnabled) {
        if (hrdWasRunning) {
            // The poller's socket is its own: it is stopped, and a new one connects with the
            // new host and port, without the pause that follows a failure.
            restartHrdPoller();
        } else {
            startHrdPoller();
        }
    } else {
        if (hrdWasRunning) stopHrdPoller();
        setControlText(c.hrdStateLabel, L"Disabled");
    }

    showSaveOutcome(saved);
}

void startUdpReceiverFromForm() {
    startUdpReceiver(formUdpAddress(appState.controls), formUdpPort(appState.controls));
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
    if (isChecked(appState.controls.udpEnableBox)) {
        setControlText(appState.controls.udpStateLabel, L"Starting...");
        startUdpReceiverFromForm();
    } else {
        stopUdpReceiver();
    }
}

void testModeCommand() {
    const WindowControls& c = appState.controls;
    if (isChecked(c.testModeBox)) {
        startDemoSource();
        setControlText(c.udpStateLabel, kTestModeUdpText);
    } else {
        stopDemoSource();
        setUdpStateLabel(c, appState.udpReceiver.running.load() ? kUdpListening : kUdpStopped,
                         formUdpPort(c));
    }
}
