// The check for a newer version: a thread asks the service, the UI thread shows the answer.
// Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "settings/settings.h"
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

struct UpdateCheckContext {
    std::shared_ptr<UpdateCheckState> state;
    HWND window = nullptr;       // told the result with WM_UPDATE_RESULT; owns the dialog
    HWND statusLabel = nullptr;  // the Help page's update label
    Settings* settings = nullptr;  // update_last and update_skip, used on the UI thread only
    std::wstring settingsFilePath;
};

std::wstring todayStamp();
// Starts one check unless one is running; a manual check says "Checking..." first. False
// when Windows gave the check no thread (the caller tells the user).
bool startUpdateCheck(const UpdateCheckContext& ctx, UpdateTrigger trigger);
// The update-result message: wParam an UpdateTrigger, lParam an UpdateResult.
void handleUpdateResult(const UpdateCheckContext& ctx, WPARAM trigger, LPARAM result);
