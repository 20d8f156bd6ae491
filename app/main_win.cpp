// Entry point: single instance, start-up order, message loop and the final clean-up.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include "app/app_state_win.h"
#include "app/tray_win.h"
#include "app/window_proc_win.h"
#include "app/workers_win.h"
#include "settings/settings_store_win.h"
#include "system/log_win.h"
#include "system/start_with_windows_win.h"
#include "update/update_check_win.h"
#include "update/version.h"

namespace {

const wchar_t kWindowClass[] = L"VantrelWndClass";
const wchar_t kWindowTitle[] = L"Vantrel by QX7KB  v1.7.2";
const DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void showOtherInstance() {
    HWND other = FindWindowW(kWindowClass, nullptr);
    if (!other) return;
    ShowWindow(other, SW_SHOW);
    ShowWindow(other, SW_RESTORE);
    SetForegroundWindow(other);
}

void measureScreenDpi() {
    HDC screen = GetDC(nullptr);
    if (screen) {
        const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        if (dpi > 0) uiDpi = dpi;
        ReleaseDC(nullptr, screen);
    }
}

// The log runs from before the settings are read until every worker has stopped; each way
// out of wWinMain ends it with a last line, so its writer never outlives the process state.
struct LogSession {
    explicit LogSession(const std::wstring& settingsPath) {
        startLog(settingsPath.substr(0, settingsPath.find_last_of(L"\\/") + 1));
        logEvent(std::wstring(L"Vantrel ") + kAppVersionText + L" started; settings " + settingsPath);
    }
    ~LogSession() {
        logEvent(std::string("Vantrel exited"));
        stopLog();
    }
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    HANDLE singleInstance = CreateMutexW(nullptr, TRUE, L"N1MM_Vantrel_SingleInstance");
    if (singleInstance && GetLastError() == ERROR_ALREADY_EXISTS) {
        showOtherInstance();
        CloseHandle(singleInstance);
        return 0;
    }
    // Held for the life of the process so that installers can see the program runs.
    CreateMutexW(nullptr, FALSE, L"Global\\Vantrel_Running");

    WSADATA wsaData;
    WSAStartup(MAKEWORD(2, 2), &wsaData);

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);

    // Every status change reaches the window and wakes the Poster, outside the status lock.
    appState.status.onChanged = [] {
        postToMainWindow(WM_STATUS_CHANGED, 0, 0);
        wakePoster();
    };

    const LogSession log(settingsFilePath());
    loadSettings();
    syncStartWithWindows();

    appState.appIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = appState.appIcon;
    windowClass.hIconSm = appState.appIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass)) return 1;

    measureScreenDpi();
    RECT frame = {0, 0, MulDiv(460, uiDpi, 96), MulDiv(414, uiDpi, 96)};
    AdjustWindowRect(&frame, kWindowStyle, FALSE);

    HWND window = CreateWindowExW(0, kWindowClass, kWindowTitle, kWindowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        // WM_CREATE may already have started workers; end them before leaving.
        stopDemoSource();
        stopHrdPoller();
        stopUdpReceiver();
        stopPoster();
        return 1;
    }

    addTrayIcon();
    ShowWindow(window, appState.settings.startMinimized ? SW_HIDE : SW_SHOW);
    UpdateWindow(window);

    if (appState.settings.updateCheck && todayStamp() != appState.settings.updateLast) {
        startUpdateCheck(false);
    }

    MSG message;
    int exitCode = 0;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    exitCode = static_cast<int>(message.wParam);

    stopDemoSource();
    stopUdpReceiver();
    stopPoster();
    removeTrayIcon();
    // Every path out of the loop went through the exit sequence, which stopped the poller;
    // stopping again is harmless and guarantees no joinable thread outlives the process state.
    stopHrdPoller();

    WSACleanup();
    ReleaseMutex(singleInstance);
    CloseHandle(singleInstance);
    return exitCode;
}
