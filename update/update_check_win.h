// The check for a newer version: a thread asks the service, the UI thread shows the answer.
// Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "system/window_messages_win.h"

// What the check thread hands to the UI thread. The thread holds a share of its own and is
// not waited for, so a check still running at exit writes into memory that outlives the
// process-wide state instead of into state being destroyed.
struct UpdateCheckState {
    std::atomic<bool> running{false};
    std::mutex mutex;  // guards the two texts
    std::wstring latestVersion;
    std::wstring latestUrl;
};

// What the check is started with, a copy of its own.
struct UpdateCheckSettings {
    std::wstring skippedVersion;  // update_skip: the version the user asked not to hear of again
};

// Used on the UI thread only; the check's own thread gets the state, the window and the trigger.
// The check writes no control: its result reaches the window as WM_UPDATE_RESULT, and the window
// writes its label.
struct UpdateCheckContext {
    UpdateCheckSettings settings;
    std::shared_ptr<UpdateCheckState> state;
    HWND window = nullptr;  // told the result with WM_UPDATE_RESULT; owns the dialog
};

// How a start went.
enum class UpdateCheckStart { kStarted, kAlreadyRunning, kNoThread };

std::wstring todayStamp();
// Starts one check unless one is running; kNoThread when Windows gave the check no thread (the
// caller tells the user).
UpdateCheckStart startUpdateCheck(const UpdateCheckContext& ctx, UpdateTrigger trigger);
// The update-result message (wParam an UpdateTrigger, lParam an UpdateResult) in three steps,
// between which the program keeps what changed through the settings store:
// true when the service answered, so that update_last becomes today;
bool updateServiceAnswered(LPARAM result);
// the answer, for the Help page's label;
std::wstring updateResultText(const UpdateCheckContext& ctx, LPARAM result);
// for a newer version not skipped, the question whether to download it (the download opens
// when so answered): true when it was asked, with update_skip's new value in skippedVersion.
bool askAboutNewerVersion(const UpdateCheckContext& ctx, WPARAM trigger, LPARAM result,
                          std::wstring& skippedVersion);
