#include "app/window_proc_win.h"

#include <commctrl.h>

#include <string>

#include "app/app_state_win.h"
#include "app/diagnostic_report_win.h"
#include "app/form_commands_win.h"
#include "app/lifecycle_win.h"
#include "app/source_table_win.h"
#include "app/start_with_windows_command_win.h"
#include "app/tray_status_win.h"
#include "app/tray_win.h"
#include "app/workers_win.h"
#include "posting/post_attempt.h"
#include "settings/settings_store_win.h"
#include "settings/dashboards.h"
#include "system/log_win.h"
#include "system/power_resume.h"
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
    {kIdLoggerEnable, loggerEnableCommand},
    {kIdDemoSource, demoSourceCommand},
    {kIdStartWithWindows,
     [] {
         handleStartWithWindowsCommand(GetDlgItem(appState.controls.window, kIdStartWithWindows),
                                       appState.mainWindow.load());
     }},
    {kIdExit, [] { confirmExit(appState.mainWindow.load()); }},
    {kIdCheckUpdates, [] { startUpdateCheckOrSay(kUpdateManual); }},
    {kIdTrayRestore, restoreMainWindow},
    {kIdTrayOpenLogFolder, openLogFolder},
    {kIdSaveReport, saveDiagnosticReportCommand},
    {kIdTraySaveReport, saveDiagnosticReportCommand},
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

// The Poster stopped after an internal failure (it has logged why); both "Last post" labels say
// so until Vantrel is started again.
void showPosterFailed() {
    HWND window = appState.controls.window;
    for (PostTarget t : kPostTargets)
        setControlText(GetDlgItem(window, kLastPostLabelIds[t]), kPosterFailedText);
}

// Keeps a changed key in the settings in use and in the file, through the settings store.
void keepUpdateSetting(std::wstring Settings::*member, const wchar_t* key,
                       const std::wstring& value) {
    appState.settings.*member = value;
    saveSetting(appState.settingsFilePath, appState.settings, L"app", key);
}

// The check's answer: the day it was had is kept before any question is asked.
void onUpdateResult(WPARAM trigger, LPARAM result) {
    const UpdateCheckContext ctx = updateCheckContext();
    if (updateServiceAnswered(result))
        keepUpdateSetting(&Settings::updateLast, L"update_last", todayStamp());
    setControlText(GetDlgItem(appState.controls.window, kIdUpdateStatus),
                   updateResultText(ctx, result));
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
         followTrayTip();
     }},
    {WM_POST_RESULT,
     [](WPARAM w, LPARAM l) {
         const PostTarget target = w == kPostCorvanta ? kPostCorvanta : kPostWp;
         const PostAttempt outcome = unpackPostOutcome(static_cast<uint64_t>(l));
         const bool keyLost = dashboardOf(appState.settings, target).apiKeyLost;
         handlePostResult(appState.controls, target,
                          postSucceeded(outcome) ? kPostSucceeded : kPostFailed, keyLost);
         followPostResult(target, outcome);
     }},
    {WM_UPDATE_RESULT, onUpdateResult},
    {WM_SOURCE_STATE, [](WPARAM w, LPARAM) { showSourceState(w); }},
    {WM_POSTER_FAILED, [](WPARAM, LPARAM) { showPosterFailed(); }},
};

// Windows tells of a sleep and of the wake after it; a connection held across the sleep may be
// dead without either end knowing, so the wake starts every source afresh at once.
void onPowerBroadcast(WPARAM event) {
    PowerEvent power;
    switch (event) {
        case PBT_APMSUSPEND:
            power = PowerEvent::kSuspend;
            break;
        case PBT_APMRESUMEAUTOMATIC:
            power = PowerEvent::kResumeAutomatic;
            break;
        case PBT_APMRESUMESUSPEND:
            power = PowerEvent::kResumeSuspend;
            break;
        default:
            return;
    }
    switch (powerStepFor(appState.powerWatch, power)) {
        case PowerStep::kSuspended:
            logEvent("Suspended");
            break;
        case PowerStep::kResumed:
            logEvent("Resumed");
            startSourcesAfresh();
            break;
        case PowerStep::kNone:
            break;
    }
}

void onCreate(HWND window) {
    appState.mainWindow.store(window);
    refreshDpi(appState.controls.look, window);
    createUiFont(appState.controls.look);
    buildMainWindowControls(window, appState.controls, appState.settings,
                            isStartWithWindowsOn());
    noteWpUrlInUse();
    startPoster();
    startSourcesAtCreate();
    // The tooltip the icon is added with already names the dashboards in use.
    followTrayTip();
}

void onNotify(HWND window, const NMHDR* header) {
    HWND tab = GetDlgItem(window, kIdTabControl);
    if (header && header->hwndFrom == tab && header->code == static_cast<UINT>(TCN_SELCHANGE))
        showTabPage(appState.controls, static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
}

LRESULT onColorStatic(WPARAM wParam, LPARAM lParam) {
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id == kIdWpClearText || isForwardCheckLine(id))
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(176, 0, 0));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void onCommand(WPARAM wParam) {
    // The warning follows the URL as it is typed, before any Save.
    if (LOWORD(wParam) == kIdWpUrl) {
        if (HIWORD(wParam) == EN_CHANGE) showClearTextWarning(appState.controls);
        return;
    }
    // So do the lines that name the "Forward to" entries a listener will not use.
    if (isForwardCheckInput(LOWORD(wParam))) {
        if (HIWORD(wParam) == EN_CHANGE) showForwardChecks(appState.controls);
        return;
    }
    // The port follows the program chosen, before any Save, and the rig page, where the choice
    // is made, shows the rows that program needs.
    if (LOWORD(wParam) == kIdRigProgram) {
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            followRigProgramChoice(appState.controls);
            showTabPage(appState.controls, kRigPage);
        }
        return;
    }
    // A listener switched on or off changes where the others may forward to.
    if (isForwardCheckBox(LOWORD(wParam)) && HIWORD(wParam) == BN_CLICKED) {
        showForwardChecks(appState.controls);
    }
    dispatchCommand(LOWORD(wParam));
}

// The messages of the program's own (the tray's, the workers'); false for any other.
bool onOwnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == taskbarCreatedMessage()) {
        addTrayIconAgain();
        return true;
    }
    for (const MessageEntry& entry : kWorkerMessages) {
        if (entry.message == message) {
            entry.run(wParam, lParam);
            return true;
        }
    }
    return false;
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
        case WM_NOTIFY:
            onNotify(window, reinterpret_cast<const NMHDR*>(lParam));
            return 0;
        case WM_CTLCOLORSTATIC:
            return onColorStatic(wParam, lParam);
        case WM_COMMAND:
            onCommand(wParam);
            return 0;
        case WM_POWERBROADCAST:
            onPowerBroadcast(wParam);
            // Every power event is granted: nothing here stands in the way of a sleep.
            return TRUE;
        case WM_TIMER:
            if (handleTrayTimer(wParam) || handleTrayTipTimer(wParam)) return 0;
            break;
        default:
            if (onOwnMessage(message, wParam, lParam)) return 0;
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
