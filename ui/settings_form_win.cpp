// The pages as a settings form: reading the fields, saving, and the controls that act at once.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/workers_win.h"
#include "settings/settings.h"
#include "settings/settings_store_win.h"
#include "sources/listen_address.h"
#include "ui/control_ids.h"
#include "ui/live_text.h"
#include "ui/ui_win.h"

std::wstring readWindowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, buffer.data(), length + 1);
    return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

int readIntervalCombo(HWND combo) {
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return 5;
    const LRESULT seconds = SendMessageW(combo, CB_GETITEMDATA, index, 0);
    return seconds > 0 ? static_cast<int>(seconds) : 5;
}

namespace {

bool isChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void setLabel(HWND label, const wchar_t* text) {
    if (label != nullptr) SetWindowTextW(label, text);
}

void readTarget(const TargetControls& controls, DashboardTarget& target, bool hasUrl) {
    target.enabled = isChecked(controls.enabledBox);
    if (hasUrl) target.url = readWindowText(controls.urlEdit);
    target.id = readWindowText(controls.idEdit);
    target.apiKey = readWindowText(controls.apiKeyEdit);
    target.intervalSeconds = readIntervalCombo(controls.intervalCombo);
}

// A key typed in replaces one that did not load; the label then waits for the next post.
void acceptTypedKey(DashboardTarget& saved, const std::wstring& typedKey, HWND lastPostLabel) {
    if (!saved.apiKeyLost || typedKey.empty()) return;
    saved.apiKeyLost = false;
    setLabel(lastPostLabel, kNoPostYetText);
}

void saveSettingsCommand() {
    const bool udpWasRunning = appState.udpReceiver.running.load();
    const bool hrdWasRunning = appState.hrdPoller.running.load();

    const bool saved = readSettingsForm();
    // Only the UI thread writes Settings, so reading it here needs no lock.
    const bool udpOn = appState.settings.udpEnabled;
    const bool hrdOn = appState.settings.hrdEnabled;

    if (udpOn) {
        if (udpWasRunning) {
            stopUdpReceiver();
        } else {
            setLabel(appState.udpStateLabel, L"Starting...");
        }
        startUdpReceiver();
    } else if (udpWasRunning) {
        stopUdpReceiver();
    }

    if (hrdOn) {
        if (hrdWasRunning) {
            // The poller reconnects by itself with the new host and port.
            closeWorkerSocket(appState.hrdPoller);
        } else {
            startHrdPoller();
        }
    } else {
        if (hrdWasRunning) stopHrdPoller();
        setLabel(appState.hrdStateLabel.load(), L"Disabled");
    }

    if (saved) {
        MessageBoxW(appState.mainWindow.load(), L"Settings saved.", L"Vantrel",
                    MB_OK | MB_ICONINFORMATION);
    } else {
        // The new values are in use until the program ends, but they would be lost then.
        const std::wstring text = L"Settings could not be written to\n" +
                                  appState.settingsFilePath +
                                  L"\n\nThey apply until Vantrel is closed.";
        MessageBoxW(appState.mainWindow.load(), text.c_str(), L"Vantrel",
                    MB_OK | MB_ICONWARNING);
    }
}

void toggleApiKey(TargetControls& controls) {
    SendMessageW(controls.apiKeyEdit, EM_SETPASSWORDCHAR,
                 controls.apiKeyShown ? static_cast<WPARAM>(L'*') : 0, 0);
    controls.apiKeyShown = !controls.apiKeyShown;
    if (controls.apiKeyEdit != nullptr) InvalidateRect(controls.apiKeyEdit, nullptr, TRUE);
    setLabel(controls.showButton, controls.apiKeyShown ? L"Hide" : L"Show");
}

void udpEnableCommand() {
    if (isChecked(appState.udpEnableBox)) {
        setLabel(appState.udpStateLabel, L"Starting...");
        startUdpReceiver();
    } else {
        stopUdpReceiver();
    }
}

void testModeCommand() {
    if (isChecked(appState.testModeBox)) {
        startDemoSource();
        setLabel(appState.udpStateLabel, kTestModeUdpText);
    } else {
        stopDemoSource();
        const int port = portOrDefault(readWindowText(appState.udpPortEdit), kDefaultUdpPort);
        setUdpStateLabel(appState.udpReceiver.running.load() ? kUdpListening : kUdpStopped, port);
    }
}

}  // namespace

bool readSettingsForm() {
    DashboardTarget corvanta;
    DashboardTarget wp;
    readTarget(appState.corvantaControls, corvanta, false);
    readTarget(appState.wpControls, wp, true);

    const bool udpEnabled = isChecked(appState.udpEnableBox);
    const std::wstring udpIp = listenAddressText(readWindowText(appState.udpIpEdit));
    const int32_t udpPort = portOrDefault(readWindowText(appState.udpPortEdit), kDefaultUdpPort);

    const bool startMinimized = isChecked(appState.startMinimizedBox);
    const bool updateCheck = isChecked(appState.updateCheckBox);

    const bool hrdEnabled = isChecked(appState.hrdEnableBox);
    std::wstring hrdHost = readWindowText(appState.hrdHostEdit);
    if (hrdHost.empty()) hrdHost = L"127.0.0.1";
    const int32_t hrdPort = portOrDefault(readWindowText(appState.hrdPortEdit), kDefaultHrdPort);
    const int32_t hrdInterval = readIntervalCombo(appState.hrdIntervalCombo);
    const std::wstring hrdMycall = readWindowText(appState.hrdMycallEdit);
    const std::wstring hrdOperator = readWindowText(appState.hrdOperatorEdit);

    {
        std::lock_guard<std::mutex> lock(appState.settingsMutex);
        Settings& s = appState.settings;
        s.corvanta.enabled = corvanta.enabled;
        s.corvanta.id = corvanta.id;
        s.corvanta.apiKey = corvanta.apiKey;
        s.corvanta.intervalSeconds = corvanta.intervalSeconds;
        // Not editable: the service's address is built into the program.
        s.corvanta.url = kCorvantaServiceUrl;
        s.wp.enabled = wp.enabled;
        s.wp.url = wp.url;
        s.wp.id = wp.id;
        s.wp.apiKey = wp.apiKey;
        s.wp.intervalSeconds = wp.intervalSeconds;
        s.udpEnabled = udpEnabled;
        s.udpIp = udpIp;
        s.udpPort = udpPort;
        s.startMinimized = startMinimized;
        s.updateCheck = updateCheck;
        s.hrdEnabled = hrdEnabled;
        s.hrdHost = hrdHost;
        s.hrdPort = hrdPort;
        s.hrdInterval = hrdInterval;
        s.hrdMycall = hrdMycall;
        s.hrdOperator = hrdOperator;
        acceptTypedKey(s.corvanta, corvanta.apiKey, appState.corvantaControls.lastPostLabel);
        acceptTypedKey(s.wp, wp.apiKey, appState.wpControls.lastPostLabel);
    }
    return saveSettings();
}

bool handleFormCommand(int id) {
    switch (id) {
        case kIdSave:
            saveSettingsCommand();
            return true;
        case kIdCorvantaShow:
            toggleApiKey(appState.corvantaControls);
            return true;
        case kIdWpShow:
            toggleApiKey(appState.wpControls);
            return true;
        case kIdUdpEnable:
            udpEnableCommand();
            return true;
        case kIdTestMode:
            testModeCommand();
            return true;
        case kIdOpenService:
            ShellExecuteW(nullptr, L"open", kCorvantaServiceUrl, nullptr, nullptr, SW_SHOWNORMAL);
            return true;
        default:
            return false;
    }
}
