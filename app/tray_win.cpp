/*
 * Puts the icon in the notification area, keeps it there and answers its clicks. The flag
 * appState.trayIconAdded ties the calls together: adding does nothing while it is set, and
 * removing does nothing while it is clear. A refused add sets a timer that leads back to
 * addTrayIcon until the retries are used up.
 */
#include "app/tray_win.h"

#include <shellapi.h>

#include <string>

#include "app/app_state_win.h"
#include "base/win_handles_win.h"
#include "system/log_win.h"
#include "ui/control_ids.h"

namespace {

constexpr UINT_PTR kTrayRetryTimer = 1;
constexpr UINT kTrayRetryMilliseconds = 10000;

using PopupMenu = ScopedHandle<HMENU, DestroyMenu>;

}  // namespace

UINT taskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void addTrayIconAgain() {
    // Whatever the shell still knows of the old icon goes first, so the add cannot fail on it.
    appState.trayIconAdded = true;
    // Relies on the flag set just above to get past its early return, and clears it again, without
    // which addTrayIcon would do nothing.
    removeTrayIcon();
    addTrayIcon();
}

bool handleTrayTimer(WPARAM timerId) {
    if (timerId != kTrayRetryTimer) return false;
    KillTimer(appState.mainWindow.load(), kTrayRetryTimer);
    addTrayIcon();
    return true;
}

void addTrayIcon() {
    if (appState.trayIconAdded) return;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = appState.mainWindow.load();
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYICON;
    data.hIcon = appState.appIcon;
    // Uses the kept text, which may have changed while no icon was there.
    lstrcpynW(data.szTip, appState.trayStatus.tip.c_str(), ARRAYSIZE(data.szTip));
    if (Shell_NotifyIconW(NIM_ADD, &data)) {
        appState.trayIconAdded = true;
        return;
    }
    // With 2 retries left, a refused add is tried again after about 10 and 20 seconds, and then no
    // more.
    if (appState.trayRetriesLeft > 0) {
        --appState.trayRetriesLeft;
        SetTimer(data.hWnd, kTrayRetryTimer, kTrayRetryMilliseconds, nullptr);
    }
}

void removeTrayIcon() {
    if (!appState.trayIconAdded) return;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = appState.mainWindow.load();
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
    appState.trayIconAdded = false;
}

void restoreMainWindow() {
    HWND window = appState.mainWindow.load();
    // Closing or minimizing only hides the window, so it is shown first; the restore then undoes a
    // minimized state.
    ShowWindow(window, SW_SHOW);
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

void openLogFolder() {
    const std::wstring folder = logFolder();
    if (folder.empty()) return;
    ShellExecuteW(appState.mainWindow.load(), L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void handleTrayMessage(LPARAM lParam) {
    // The low word carries the mouse message that happened on the icon.
    switch (LOWORD(lParam)) {
        case WM_LBUTTONDBLCLK:
            restoreMainWindow();
            break;
        case WM_RBUTTONUP: {
            HWND window = appState.mainWindow.load();
            POINT cursor = {};
            GetCursorPos(&cursor);
            const PopupMenu menu(CreatePopupMenu());
            if (!menu.valid()) break;
            AppendMenuW(menu.handle, MF_STRING, kIdTrayRestore, L"Restore");
            AppendMenuW(menu.handle, MF_STRING, kIdTrayOpenLogFolder, L"Open log folder");
            AppendMenuW(menu.handle, MF_STRING, kIdTraySaveReport, L"Save a diagnostic report");
            AppendMenuW(menu.handle, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu.handle, MF_STRING, kIdTrayExit, L"Exit");
            // The window must be in the foreground before the menu opens, or a click elsewhere
            // would not close it.
            SetForegroundWindow(window);
            // Returns once the menu is closed. The choice is not returned here but reaches the
            // window as WM_COMMAND, with the item's id.
            TrackPopupMenu(menu.handle, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
            // Without a message of its own after the menu, the shell leaves the menu open when
            // the user clicks somewhere else.
            PostMessageW(window, WM_NULL, 0, 0);
            break;
        }
        default:
            break;
    }
}
