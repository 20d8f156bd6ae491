/*
 * Runs the update check on a detached worker thread and turns its outcome into a label text and a
 * download question. startUpdateCheck claims the running flag and starts runUpdateChecker, which
 * fetches the reply, rates its version, stores version and url under the mutex and posts
 * WM_UPDATE_RESULT. The remaining functions take that message's trigger and result and read the
 * stored texts through latestRelease, so they make sense only after the post. The worker touches
 * no window directly; the shared state and the message are its only ways back.
 */
#include "update/update_check_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/error_text_win.h"
#include "base/http_client_win.h"
#include "base/text_convert.h"
#include "settings/settings.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"
#include "system/worker_start_win.h"
#include "update/json_extract.h"
#include "update/update_rules.h"
#include "update/version.h"

namespace {

// These ids equal IDYES and IDNO, so askAboutUpdate can hand back a message box answer
// untranslated; other values would break that fallback.
constexpr int kDownloadButtonId = 6;
constexpr int kLaterButtonId = 7;

void runUpdateChecker(std::shared_ptr<UpdateCheckState> state, HWND window,
                      UpdateTrigger trigger) {
    UpdateResult result = kUpdateFailed;
    std::string body;
    std::string version;
    std::string failure;
    unsigned long error = 0;
    if (httpGet(std::wstring(kCorvantaServiceUrl) + L"/api/vantrel/latest", body, &error)) {
        version = extractJsonString(body, "version");
        const std::string url = extractJsonString(body, "url");
        result = updateResultFor(version);
        // An unusable version leaves the texts of the last good check in place.
        if (result != kUpdateFailed) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->latestVersion = utf8ToWide(version);
            // Stored even when empty, so a version is never paired with the url of an earlier
            // reply.
            state->latestUrl = utf8ToWide(url);
        }
    } else if (error != 0) {
        failure = describeSystemError(error);
    }
    logEvent(updateCheckLogLine(trigger == kUpdateManual, result, version, failure));
    // Cleared before the post, so whoever handles the message can already start another check.
    state->running = false;
    // A window destroyed meanwhile no longer takes messages; the result is then lost.
    postToWindow(window, WM_UPDATE_RESULT, trigger, result);
}

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Looked up at run time: only common controls 6, which the manifest asks for, export it, and
// an import of it would keep the program from loading where version 5 is what gets loaded.
TaskDialogIndirectFn findTaskDialogIndirect() {
    // The module is not freed, because the returned pointer is called after this function ends.
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    if (!comctl) return nullptr;
    return reinterpret_cast<TaskDialogIndirectFn>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")));
}

// Asks whether to download the newest version; gives the button id and the check box state.
void askAboutUpdate(HWND owner, const std::wstring& version, int& button, bool& skipChecked) {
    const std::wstring content = updateDialogContent(version);
    TASKDIALOG_BUTTON buttons[] = {
        {kDownloadButtonId, L"Download now"},
        {kLaterButtonId, L"Later"},
    };
    TASKDIALOGCONFIG config = {};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Closing the dialog or pressing Esc gives IDCANCEL (2), which matches neither button id and
    // so downloads nothing.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = 0;
    config.pszWindowTitle = L"Update available";
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszMainInstruction = L"A new version of Vantrel is available.";
    // The config holds only pointers, so content and buttons must live until the dialog returns.
    config.pszContent = content.c_str();
    config.cButtons = sizeof buttons / sizeof buttons[0];
    config.pButtons = buttons;
    config.nDefaultButton = kDownloadButtonId;
    config.pszVerificationText = L"Do not remind me about this version";

    button = 0;
    skipChecked = false;
    // Starting from a failure code sends a missing function and a failed call down the same path
    // to the message box.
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

UpdateCheckStart startUpdateCheck(const UpdateCheckContext& ctx, UpdateTrigger trigger) {
    const std::shared_ptr<UpdateCheckState>& state = ctx.state;
    // Setting and reading the flag in one atomic step lets only one of two simultaneous callers go
    // on.
    if (state->running.exchange(true)) return UpdateCheckStart::kAlreadyRunning;
    std::thread checker;
    // The lambdas capture copies, since the detached thread can outlive ctx.
    HWND window = ctx.window;
    // A check that failed inside ends like one whose request failed.
    auto failed = [state, window, trigger] {
        state->running = false;
        postToWindow(window, WM_UPDATE_RESULT, trigger, kUpdateFailed);
    };
    if (startWorkerThread(checker, L"update check",
                          [state, window, trigger] { runUpdateChecker(state, window, trigger); },
                          failed)) {
        checker.detach();
        return UpdateCheckStart::kStarted;
    }
    // No worker exists to clear the flag here; left set, it would make each later start return
    // kAlreadyRunning.
    state->running = false;
    return UpdateCheckStart::kNoThread;
}

bool updateServiceAnswered(LPARAM result) {
    return result == kUpdateUpToDate || result == kUpdateNewer;
}

namespace {

// One lock covers both copies, so version and url come from the same check.
void latestRelease(const UpdateCheckContext& ctx, std::wstring& version, std::wstring& url) {
    std::lock_guard<std::mutex> lock(ctx.state->mutex);
    version = ctx.state->latestVersion;
    url = ctx.state->latestUrl;
}

}  // namespace

std::wstring updateResultText(const UpdateCheckContext& ctx, LPARAM result) {
    std::wstring version;
    std::wstring url;
    latestRelease(ctx, version, url);
    return updateStatusText(static_cast<int>(result), version);
}

bool askAboutNewerVersion(const UpdateCheckContext& ctx, WPARAM trigger, LPARAM result,
                          std::wstring& skippedVersion) {
    if (result != kUpdateNewer) return false;
    std::wstring version;
    std::wstring url;
    latestRelease(ctx, version, url);
    // The trigger matters here: a manual check asks even about a skipped version.
    if (!updateDialogWanted(trigger == kUpdateManual, version, ctx.settings.skippedVersion))
        return false;

    int button = 0;
    bool skipChecked = false;
    askAboutUpdate(ctx.window, version, button, skipChecked);
    // Counts whichever button was pressed. An unticked box yields an empty text, which replaces an
    // earlier skip.
    skippedVersion = skipChecked ? version : std::wstring();
    if (button == kDownloadButtonId) {
        const std::wstring target = downloadTarget(kCorvantaServiceUrl, url);
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    return true;
}
