#include "app/window_proc_win.h"

#include <commctrl.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "app/app_state_win.h"
#include "app/form_commands_win.h"
#include "app/lifecycle_win.h"
#include "app/start_with_windows_command_win.h"
#include "app/tray_win.h"
#include "app/workers_win.h"
#include "settings/settings_store_win.h"
#include "settings/dashboards.h"
#include "system/start_with_windows_win.h"
#include "system/window_messages_win.h"
#include "ui/control_ids.h"
#include "ui/live_text.h"
#include "ui/layout_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"
#include "update/update_check_win.h"

namespace {

struct CommandEntry {
    int id;
    void (*run)();
};

// The form's own buttons (show/hide, the web-site button) are handled by the form; these are
// the rest.
const CommandEntry kCommands[] = {
    {kIdSave, saveSettingsCommand},
    {kIdUdpEnable, udpEnableCommand},
    {kIdTestMode, testModeCommand},
    {kIdStartWithWindows,
     [] {
         handleStartWithWindowsCommand(GetDlgItem(appState.controls.window, kIdStartWithWindows),
                                       appState.mainWindow.load());
     }},
    {kIdExit, [] { confirmExit(appState.mainWindow.load()); }},
    {kIdCheckUpdates, [] { startUpdateCheckOrSay(kUpdateManual); }},
    {kIdTrayRestore, restoreMainWindow},
    {kIdTrayOpenLogFolder, openLogFolder},
    {kIdTrayExit, [] { confirmExit(appState.mainWindow.load()); }},
};

void dispatchCommand(int id) {
    if (handleFormCommand(appState.controls, id)) return;
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            entry.run();
            return;
        }
    }
}

// A worker stopped after an internal failure (it has logged why); its labels say so until the
// operator starts it again.
void showWorkerFailed(FailedWorker which) {
    const WindowControls& c = appState.controls;
    switch (which) {
        case kFailedRigPoller:
            setControlText(GetDlgItem(c.window, kIdHrdState), kWorkerFailedText);
            break;
        case kFailedPoster:
            for (PostTarget t : kPostTargets)
                setControlText(GetDlgItem(c.window, kLastPostLabelIds[t]), kPosterFailedText);
            break;
        case kFailedDemoSource:
            // Test mode is off: the box is cleared and the UDP label shows the receiver again.
            SendMessageW(GetDlgItem(c.window, kIdTestMode), BM_SETCHECK, BST_UNCHECKED, 0);
            setUdpStateLabel(c, appState.udpReceiver.running.load() ? kUdpListening : kUdpStopped,
                             formUdpPort(c));
            break;
    }
}

// Keeps a changed key in the settings in use and in the file, through the settings store.
void keepUpdateSetting(std::wstring Settings::*member, const wchar_t* key,
                       const std::wstring& value) {
    {
        std::lock_guard<std::mutex> lock(appState.settingsMutex);
        appState.settings.*member = value;
    }
    saveSetting(appState.settingsFilePath, appState.settings, L"app", key);
}

// The check's answer: the day it was had is kept before any question is asked.
void onUpdateResult(WPARAM trigger, LPARAM result) {
    const UpdateCheckContext ctx = updateCheckContext();
    if (updateServiceAnswered(result))
        keepUpdateSetting(&Settings::updateLast, L"update_last", todayStamp());
    showUpdateResult(ctx, result);
    std::wstring skippedVersion;
    if (askAboutNewerVersion(ctx, trigger, result, skippedVersion))
        keepUpdateSetting(&Settings::updateSkip, L"update_skip", skippedVersion);
}

struct MessageEntry {
    UINT message;
    void (*run)(WPARAM, LPARAM);
};

const MessageEntry kWorkerMessages[] = {
    {WM_TRAYICON, [](WPARAM, LPARAM lParam) { handleTrayMessage(lParam); }},
    {WM_STATUS_CHANGED,
     [](WPARAM, LPARAM) {
         // Cleared before the read, so that a change made during it posts a message again.
         appState.statusRefreshPending.store(false);
         // The copy is taken under the status lock; the labels are painted without holding it.
         showLiveStatus(appState.controls, copyStatus(appState.statusStore).record);
     }},
    {WM_UDP_STATE,
     [](WPARAM w, LPARAM l) {
         setUdpStateLabel(appState.controls, static_cast<UdpState>(w), static_cast<int>(l),
                          appState.demoSource.running.load());
     }},
    {WM_POST_RESULT,
     [](WPARAM w, LPARAM l) {
         // Only the UI thread writes Settings, so reading it here needs no lock.
         const bool keyLost =
             dashboardOf(appState.settings, static_cast<PostTarget>(w)).apiKeyLost;
         handlePostResult(appState.controls, w, l, keyLost);
     }},
    {WM_UPDATE_RESULT, onUpdateResult},
    {WM_RIG_STATE,
     [](WPARAM w, LPARAM l) {
         // A report of a poller stopped since is dropped: the label keeps what the window
         // wrote at the stop ("Disabled"), or the new poller's own state.
         if (static_cast<uint32_t>(l) != appState.rigPoller.run.load()) return;
         std::wstring radio;
         {
             std::lock_guard<std::mutex> lock(appState.rigRadioName.mutex);
             radio = appState.rigRadioName.text;
         }
         // The settings this run was started with, which name the program and the host.
         const RigPollerSettings& poller = appState.rigPollerSettings;
         setControlText(GetDlgItem(appState.controls.window, kIdHrdState),
                        rigStateText(poller.program, static_cast<RigState>(w), radio, poller.host));
     }},
    {WM_WSJTX_STATE,
     [](WPARAM, LPARAM) {
         // As for HRD: a stopped run's line is dropped, and the line itself is read where the
         // listener keeps it, never carried in the message; the newest line's own run decides,
         // as one message may stand for lines of a run stopped since and of the one after it.
         uint32_t run = 0;
         const WsjtxLine line = takeWsjtxLine(appState.wsjtxStatusLine, run);
         if (run != appState.wsjtxReceiver.run.load()) return;
         setControlText(GetDlgItem(appState.controls.window, kIdWsjtxState), wsjtxStateText(line));
     }},
    {WM_WORKER_FAILED, [](WPARAM w, LPARAM) { showWorkerFailed(static_cast<FailedWorker>(w)); }},
};

void onCreate(HWND window) {
    appState.mainWindow.store(window);
    refreshDpi(appState.controls.look, window);
    createUiFont(appState.controls.look);
    buildMainWindowControls(window, appState.controls, appState.settings,
                            isStartWithWindowsOn());
    noteWpUrlInUse();
    startPoster();
    if (appState.settings.udpEnabled) {
        startUdpReceiver(udpReceiverSettingsFrom(appState.settings));
    } else {
        setControlText(GetDlgItem(window, kIdUdpState), L"Stopped");
    }
    if (appState.settings.hrdEnabled) startRigPoller(rigPollerSettingsFrom(appState.settings));
    if (appState.settings.wsjtxEnabled) {
        setControlText(GetDlgItem(window, kIdWsjtxState), L"Starting...");
        startWsjtxReceiver(wsjtxReceiverSettingsFrom(appState.settings));
    }
}

}  // namespace

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            onCreate(window);
            return 0;
        case WM_CLOSE:
            ShowWindow(window, SW_HIDE);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                ShowWindow(window, SW_HIDE);
                return 0;
            }
            break;
        case WM_DESTROY:
            deleteUiFont(appState.controls.look);
            PostQuitMessage(0);
            return 0;
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            HWND tab = GetDlgItem(window, kIdTabControl);
            if (header && header->hwndFrom == tab &&
                header->code == static_cast<UINT>(TCN_SELCHANGE)) {
                showTabPage(appState.controls,
                            static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kIdWpClearText)
                SetTextColor(reinterpret_cast<HDC>(wParam), RGB(176, 0, 0));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_COMMAND:
            // The warning follows the URL as it is typed, before any Save.
            if (LOWORD(wParam) == kIdWpUrl) {
                if (HIWORD(wParam) == EN_CHANGE) showClearTextWarning(appState.controls);
                return 0;
            }
            // The port follows the program chosen, before any Save.
            if (LOWORD(wParam) == kIdRigProgram) {
                if (HIWORD(wParam) == CBN_SELCHANGE) followRigProgramChoice(appState.controls);
                return 0;
            }
            dispatchCommand(LOWORD(wParam));
            return 0;
        case WM_TIMER:
            if (handleTrayTimer(wParam)) return 0;
            break;
        default:
            if (message == taskbarCreatedMessage()) {
                addTrayIconAgain();
                return 0;
            }
            for (const MessageEntry& entry : kWorkerMessages) {
                if (entry.message == message) {
                    entry.run(wParam, lParam);
                    return 0;
                }
            }
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
