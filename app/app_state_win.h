// Process-wide state of the Win32 program: window and control handles, settings, workers,
// station status and update-check state. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "status/station_status.h"
#include "system/window_messages_win.h"

struct WorkerThread {
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<SOCKET> socket{INVALID_SOCKET};
};

// Closes the worker's socket if it still holds one; whoever takes it first closes it.
void closeWorkerSocket(WorkerThread& worker);

// The controls of one dashboard page.
struct TargetControls {
    HWND enabledBox = nullptr;
    HWND urlEdit = nullptr;  // WP page only; the Corvanta URL is not editable
    HWND idEdit = nullptr;
    HWND apiKeyEdit = nullptr;
    HWND showButton = nullptr;
    HWND intervalCombo = nullptr;
    HWND lastPostLabel = nullptr;
    bool apiKeyShown = false;
};

constexpr int kPageCount = 7;
constexpr int kLiveRowCount = 11;

struct AppState {
    std::atomic<HWND> mainWindow{nullptr};
    HWND tabControl = nullptr;

    TargetControls corvantaControls;
    TargetControls wpControls;
    HWND udpEnableBox = nullptr;
    HWND udpIpEdit = nullptr;
    HWND udpPortEdit = nullptr;
    HWND udpStateLabel = nullptr;
    HWND hrdEnableBox = nullptr;
    HWND hrdHostEdit = nullptr;
    HWND hrdPortEdit = nullptr;
    HWND hrdIntervalCombo = nullptr;
    HWND hrdMycallEdit = nullptr;
    HWND hrdOperatorEdit = nullptr;
    std::atomic<HWND> hrdStateLabel{nullptr};
    HWND liveValueLabels[kLiveRowCount] = {};
    HWND startMinimizedBox = nullptr;
    HWND startWithWindowsBox = nullptr;
    HWND testModeBox = nullptr;
    HWND updateCheckBox = nullptr;
    HWND updateStatusLabel = nullptr;

    Settings settings;
    std::wstring settingsFilePath;

    HFONT uiFont = nullptr;
    HICON appIcon = nullptr;
    bool trayIconAdded = false;
    std::vector<HWND> pageControls[kPageCount];

    WorkerThread udpReceiver;
    WorkerThread hrdPoller;

    StatusState status;

    WorkerThread poster;
    std::mutex settingsMutex;
    std::condition_variable posterCondition;
    bool posterWake = false;

    WorkerThread demoSource;
};

extern AppState appState;
extern int uiDpi;

// Posts a worker message to the main window, only while it exists.
void postToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
