#include "app/lifecycle_win.h"

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include "app/app_state_win.h"
#include "app/tray_win.h"
#include "app/workers_win.h"
#include "base/error_text_win.h"
#include "settings/settings_store_win.h"
#include "system/log_win.h"
#include "system/start_with_windows_win.h"
#include "system/window_messages_win.h"
#include "ui/layout_table.h"
#include "ui/layout_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"
#include "update/update_check_win.h"
#include "update/update_rules.h"
#include "update/version.h"
#include "vantrel_version.h"

namespace {

const wchar_t kWindowClass[] = L"VantrelWndClass";
const wchar_t kWindowTitle[] = L"Vantrel by QX7KB  v" VANTREL_VERSION_WIDE;
const DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void measureScreenDpi() {
    HDC screen = GetDC(nullptr);
    if (screen) {
        const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        if (dpi > 0) appState.controls.look.dpi = dpi;
        ReleaseDC(nullptr, screen);
    }
}

HWND createMainWindow(HINSTANCE instance, WNDPROC windowProc) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = appState.appIcon;
    windowClass.hIconSm = appState.appIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass)) return nullptr;

    measureScreenDpi();
    const UiLook& look = appState.controls.look;
    RECT frame = {0, 0, scaleForDpi(look, kClientWidth), scaleForDpi(look, kClientHeight)};
    AdjustWindowRect(&frame, kWindowStyle, FALSE);
    return CreateWindowExW(0, kWindowClass, kWindowTitle, kWindowStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                           nullptr, nullptr, instance, nullptr);
}

}  // namespace

void showOtherInstance() {
    HWND other = FindWindowW(kWindowClass, nullptr);
    if (!other) return;
    ShowWindow(other, SW_SHOW);
    ShowWindow(other, SW_RESTORE);
    SetForegroundWindow(other);
}

HWND startUp(HINSTANCE instance, const std::wstring& settingsPath, WNDPROC windowProc) {
    WSADATA wsaData;
    WSAStartup(MAKEWORD(2, 2), &wsaData);

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);

    // Every status change wakes the Poster and reaches the window, outside the status lock.
    // The Poster first: on a busy machine the window's repaint would otherwise run ahead of
    // the post a dashboard waits for. One message stands for every change until the window
    // reads the status.
    appState.statusStore.onChanged = [] {
        wakePoster();
        if (!appState.statusRefreshPending.exchange(true) &&
            !postToWindow(appState.mainWindow.load(), WM_STATUS_CHANGED, 0, 0)) {
            appState.statusRefreshPending.store(false);
        }
    };

    appState.settingsFilePath = settingsPath;
    const bool firstStart = !loadSettings(appState.settingsFilePath, appState.settings);
    handPosterTargets();
    syncStartWithWindows();

    appState.appIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));

    HWND window = createMainWindow(instance, windowProc);
    if (!window) {
        logEvent("Vantrel cannot create its main window: " + describeSystemError(GetLastError()));
        // WM_CREATE may already have started workers; end them before leaving.
        stopAllWorkers();
        return nullptr;
    }

    addTrayIcon();
    // A first start has nothing to show in the tray until a source and a dashboard are chosen,
    // and a new tray icon may start hidden in the overflow: a first start that showed nothing
    // would look like a program that did not start. Later starts follow the setting.
    ShowWindow(window, appState.settings.startMinimized && !firstStart ? SW_HIDE : SW_SHOW);
    UpdateWindow(window);

    if (appState.settings.updateCheck && todayStamp() != appState.settings.updateLast) {
        startUpdateCheckOrSay(kUpdateAutomatic);
    }
    return window;
}

void confirmExit(HWND owner) {
    const int answer = MessageBoxW(
        owner,
        L"This will fully close Vantrel and stop posting your station.\n\nDo you want to "
        L"continue?",
        L"Exit Vantrel", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
    stopAllWorkers();
    removeTrayIcon();
    DestroyWindow(appState.mainWindow.load());
}

void shutDown() {
    // Every path out of the loop went through the exit sequence, which stopped the workers;
    // stopping again is harmless and guarantees no joinable thread outlives the process state.
    stopAllWorkers();
    removeTrayIcon();
    WSACleanup();
}
