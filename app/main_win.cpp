// Entry point: single instance, start-up, message loop, shut-down.
#include <windows.h>

#include <string>

#include "app/app_state_win.h"
#include "app/lifecycle_win.h"
#include "app/window_proc_win.h"
#include "base/path_text.h"
#include "base/win_handles_win.h"
#include "settings/settings_store_win.h"
#include "system/log_win.h"
#include "update/version.h"

namespace {

// The log runs from before the settings are read until every worker has stopped; each way
// out of wWinMain ends it with a last line, so its writer never outlives the process state.
struct LogSession {
    explicit LogSession(const std::wstring& settingsPath) {
        startLog(appState.log, folderOf(settingsPath));
        logEvent(std::wstring(L"Vantrel ") + kAppVersionText + L" started; settings " + settingsPath);
    }
    ~LogSession() { end(); }
    void end() {
        if (ended) return;
        ended = true;
        logEvent(std::string("Vantrel exited"));
        stopLog();
    }
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;

  private:
    bool ended = false;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const KernelHandle singleInstance(CreateMutexW(nullptr, TRUE, L"N1MM_Vantrel_SingleInstance"));
    if (singleInstance.valid() && GetLastError() == ERROR_ALREADY_EXISTS) {
        showOtherInstance();
        return 0;
    }
    // Held for the life of the process so that installers can see the program runs.
    const KernelHandle running(CreateMutexW(nullptr, FALSE, L"Global\\Vantrel_Running"));

    const std::wstring settingsPath = settingsFilePath();
    LogSession log(settingsPath);
    HWND window = startUp(instance, settingsPath, mainWindowProc);
    if (!window) return 1;

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    shutDown();
    if (singleInstance.valid()) ReleaseMutex(singleInstance.handle);
    const int exitCode = static_cast<int>(message.wParam);
    if (appState.posterLeftRunning.load()) {
        // A thread still inside a post uses the process state, which a normal return would
        // tear down under it: the process ends here, its log closed first.
        log.end();
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    }
    return exitCode;
}
