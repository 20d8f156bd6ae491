#include "update/update_check_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/app_state_win.h"
#include "app/workers_win.h"
#include "posting/http_client_win.h"
#include "settings/settings.h"
#include "settings/settings_store_win.h"
#include "sources/text_convert_win.h"
#include "system/window_messages_win.h"
#include "system/worker_start_win.h"
#include "update/json_extract.h"
#include "update/update_rules.h"
#include "update/version.h"

namespace {

constexpr int kDownloadButtonId = 6;
constexpr int kLaterButtonId = 7;

// What the checker thread and the window share. The thread holds a share of its own and is
// not waited for, so a check still running at exit writes into memory that outlives the
// process-wide state instead of into state being destroyed.
struct UpdateCheckState {
    std::atomic<bool> running{false};
    std::mutex mutex;            // guards the two texts
    std::wstring latestVersion;  // of the last check whose reply had a version
    std::wstring latestUrl;
};

const std::shared_ptr<UpdateCheckState> updateCheck = std::make_shared<UpdateCheckState>();

void runUpdateChecker(std::shared_ptr<UpdateCheckState> state, HWND window, bool manual) {
    UpdateResult result = kUpdateFailed;
    std::string body;
    if (httpGet(std::wstring(kCorvantaServiceUrl) + L"/api/vantrel/latest", body)) {
        const std::string version = extractJsonString(body, "version");
        const std::string url = extractJsonString(body, "url");
        result = updateResultFor(version);
        if (result != kUpdateFailed) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->latestVersion = utf8ToWide(version);
            state->latestUrl = utf8ToWide(url);
        }
    }
    state->running = false;
    // A window destroyed meanwhile no longer takes messages; the result is then lost.
    if (window)
        PostMessageW(window, WM_UPDATE_RESULT, manual ? kUpdateManual : kUpdateAutomatic, result);
}

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Looked up at run time: only common controls 6, which the manifest asks for, export it, and
// an import of it would keep the program from loading where version 5 is what gets loaded.
TaskDialogIndirectFn findTaskDialogIndirect() {
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    if (!comctl) return nullptr;
    return reinterpret_cast<TaskDialogIndirectFn>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")));
}

// Asks whether to download the newest version; gives the button id and the check box state.
void askAboutUpdate(const std::wstring& version, int& button, bool& skipChecked) {
    HWND owner = appState.mainWindow.load();
    const std::wstring content = updateDialogContent(version);
    TASKDIALOG_BUTTON buttons[] = {
        {kDownloadButtonId, L"Download now"},
        {kLaterButtonId, L"Later"},
    };
    TASKDIALOGCONFIG config = {};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = 0;
    config.pszWindowTitle = L"Update available";
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszMainInstruction = L"A new version of the Vantrel is available.";
    config.pszContent = content.c_str();
    config.cButtons = sizeof buttons / sizeof buttons[0];
    config.pButtons = buttons;
    config.nDefaultButton = kDownloadButtonId;
    config.pszVerificationText = L"Do not remind me about this version";

    button = 0;
    skipChecked = false;
    HRESULT hr = E_FAIL;
    BOOL verified = FALSE;
    if (TaskDialogIndirectFn taskDialog = findTaskDialogIndirect())
        hr = taskDialog(&config, &button, nullptr, &verified);
    if (SUCCEEDED(hr)) {
        skipChecked = verified != FALSE;
        return;
    }
    const std::wstring text = content + L"\n\nDownload it now?";
    const int answer = MessageBoxW(owner, text.c_str(), L"Update available",
                                   MB_ICONINFORMATION | MB_YESNO);
    button = answer;  // IDYES is 6, the same id as "Download now"
    skipChecked = false;
}

}  // namespace

std::wstring todayStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return dateStamp(now.wYear, now.wMonth, now.wDay);
}

void startUpdateCheck(bool manual) {
    if (updateCheck->running.exchange(true)) return;
    if (manual && appState.updateStatusLabel)
        SetWindowTextW(appState.updateStatusLabel, L"Checking...");
    std::thread checker;
    if (startWorkerThread(checker, L"update check", runUpdateChecker, updateCheck,
                          appState.mainWindow.load(), manual)) {
        checker.detach();
        return;
    }
    updateCheck->running = false;
    if (appState.updateStatusLabel)
        SetWindowTextW(appState.updateStatusLabel, updateStatusText(kUpdateFailed, L"").c_str());
}

void handleUpdateResult(WPARAM trigger, LPARAM result) {
    std::wstring version;
    std::wstring url;
    {
        std::lock_guard<std::mutex> lock(updateCheck->mutex);
        version = updateCheck->latestVersion;
        url = updateCheck->latestUrl;
    }
    if (result == kUpdateUpToDate || result == kUpdateNewer) {
        appState.settings.updateLast = todayStamp();
        writeIniString(L"app", L"update_last", appState.settings.updateLast);
    }
    if (appState.updateStatusLabel)
        SetWindowTextW(appState.updateStatusLabel,
                       updateStatusText(static_cast<int>(result), version).c_str());
    if (result != kUpdateNewer) return;
    if (!updateDialogWanted(trigger == kUpdateManual, version, appState.settings.updateSkip)) return;

    int button = 0;
    bool skipChecked = false;
    askAboutUpdate(version, button, skipChecked);
    appState.settings.updateSkip = skipChecked ? version : std::wstring();
    writeIniString(L"app", L"update_skip", appState.settings.updateSkip);
    if (button == kDownloadButtonId) {
        const std::wstring target = downloadTarget(kCorvantaServiceUrl, url);
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}
