// Process-wide state of the Win32 program: the window's controls, settings, workers, station
// status and update-check state. Only app/ knows it; it hands each subsystem what it needs.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/source_worker_win.h"
#include "app/tray_state.h"
#include "app/worker_thread_win.h"
#include "base/win_handles_win.h"
#include "posting/post_history.h"
#include "posting/poster.h"
#include "settings/settings.h"
#include "sources/forward_origins.h"
#include "status/station_status.h"
#include "system/log_win.h"
#include "system/power_resume.h"
#include "ui/layout_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"
#include "update/update_check_win.h"

struct AppState {
    std::atomic<HWND> mainWindow{nullptr};  // read by the status callback on worker threads
    WindowControls controls;

    // Read and written on the UI thread only: every worker is handed a copy of what it needs
    // (its settings value, the Poster's targets), so no lock guards it.
    Settings settings;
    std::wstring settingsFilePath;

    HICON appIcon = nullptr;
    bool trayIconAdded = false;
    // Adding the icon is tried again a few times while the shell is not ready for it.
    int trayRetriesLeft = 6;
    // The icon's tooltip and what it and the balloons know of each dashboard's posts.
    TrayStatus trayStatus;

    std::shared_ptr<UpdateCheckState> updateCheck = std::make_shared<UpdateCheckState>();

    // The ports every UDP listener's forwarding sends from, so that none sends on what another
    // forwarded; made before the sources and so gone after them.
    ForwardOrigins forwardOrigins;
    // One per row of the source table (app/source_table_win.h).
    SourceWorker sources[kSourceCount];
    // Which power event starts them afresh after a sleep.
    PowerWatch powerWatch;

    StatusStore statusStore;
    // A WM_STATUS_CHANGED is on its way and the window has not read the status since: further
    // changes need no message of their own, so a flood of datagrams cannot fill the window's
    // message queue.
    std::atomic<bool> statusRefreshPending{false};

    WorkerThread poster;
    // The Poster's own lock, wake-up and copy of the dashboard targets.
    PosterState posterState;
    // Set by the Poster's thread as its last act, so that Exit waits for it with a limit.
    KernelHandle posterEnded{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Each dashboard's last results, which the Poster's thread adds to, for the diagnostic
    // report.
    PostHistory postHistory;
    // Exit gave up waiting for the Poster: its thread still runs and uses this state, so the
    // process ends without tearing the state down.
    std::atomic<bool> posterLeftRunning{false};

    // Lives as long as the process, as the log's last lines may come from a thread that ends
    // after the message loop.
    LogWriter log;
};

extern AppState appState;

// What the update check needs from the program.
UpdateCheckContext updateCheckContext();
