#include "app/window_proc_win.h"

#include <commctrl.h>

#include "app/app_state_win.h"
#include "app/tray_win.h"
#include "app/workers_win.h"
#include "system/start_with_windows_win.h"
#include "system/window_messages_win.h"
#include "ui/control_ids.h"
#include "ui/ui_win.h"
#include "update/update_check_win.h"

namespace {

struct CommandEntry {
    int id;
    void (*run)();
};

// The form's own commands (save, show/hide, the UDP and test-mode boxes, the web-site
// button) are dispatched to the settings form; these are the rest.
const CommandEntry kCommands[] = {
    {kIdStartWithWindows, handleStartWithWindowsCommand},
    {kIdExit, [] { confirmExit(appState.mainWindow.load()); }},
    {kIdCheckUpdates, [] { startUpdateCheck(true); }},
    {kIdTrayRestore, restoreMainWindow},
    {kIdTrayOpenLogFolder, openLogFolder},
    {kIdTrayExit, [] { confirmExit(appState.mainWindow.load()); }},
};

void dispatchCommand(int id) {
    if (handleFormCommand(id)) return;
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            entry.run();
            return;
        }
    }
}

struct MessageEntry {
    UINT message;
    void (*run)(WPARAM, LPARAM);
};

const MessageEntry kWorkerMessages[] = {
    {WM_TRAYICON, [](WPARAM, LPARAM lParam) { handleTrayMessage(lParam); }},
    {WM_STATUS_CHANGED, [](WPARAM, LPARAM) { refreshLiveStatus(); }},
    {WM_UDP_STATE,
     [](WPARAM w, LPARAM l) { setUdpStateLabel(static_cast<UdpState>(w), static_cast<int>(l)); }},
    {WM_POST_RESULT, handlePostResult},
    {WM_UPDATE_RESULT, handleUpdateResult},
};

void onCreate(HWND window) {
    appState.mainWindow.store(window);
    refreshDpi(window);
    createUiFont();
    buildMainWindowControls(window);
    startPoster();
    if (appState.settings.udpEnabled) {
        startUdpReceiver();
    } else if (appState.udpStateLabel) {
        SetWindowTextW(appState.udpStateLabel, L"Stopped");
    }
    if (appState.settings.hrdEnabled) startHrdPoller();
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
            if (appState.uiFont) {
                DeleteObject(appState.uiFont);
                appState.uiFont = nullptr;
            }
            PostQuitMessage(0);
            return 0;
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->hwndFrom == appState.tabControl &&
                header->code == static_cast<UINT>(TCN_SELCHANGE)) {
                showTabPage(static_cast<int>(SendMessageW(appState.tabControl, TCM_GETCURSEL, 0, 0)));
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_COMMAND:
            dispatchCommand(LOWORD(wParam));
            return 0;
        default:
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
