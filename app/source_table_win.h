// The sources the program runs, one row each: what the row is called, which settings it reads
// and how, its worker body, whether it is on, and its state label. Start, follow after a Save,
// stop, a fresh start after sleep, stop-all and the state line all go through this table.
// Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "app/source_worker_win.h"
#include "app/worker_thread_win.h"
#include "settings/settings.h"
#include "status/station_status.h"
#include "system/source_state_win.h"
#include "system/worker_restart.h"

// What a source's body is handed beside its settings.
struct SourceRunContext {
    WorkerSignal* signal = nullptr;
    StatusStore* status = nullptr;
    SourceReporter report;
    std::wstring settingsFilePath;
    // While set, a receiver drops what it receives: the demo source feeds the status instead.
    const std::atomic<bool>* demoSourceOn = nullptr;
    // What the UDP listeners' forwarding shares.
    ForwardOrigins* forwardOrigins = nullptr;
};

struct SourceTableRow {
    // The worker's name in the log and in "Windows could not start the ...".
    const wchar_t* name;
    int labelId;
    // Whether the saved settings switch it on; null for one that no setting switches (the demo
    // source: the test-mode box).
    bool (*enabledIn)(const Settings&);
    // Whether a Save starts it afresh when its settings did not change: for a receiver or the
    // poller, pressing Save is the operator's way to reconnect.
    UnchangedSettings unchanged;
    SourceSettings (*settingsFrom)(const Settings&);
    void (*body)(const SourceSettings&, const SourceRunContext&);
    // The state it reports when it stopped after an internal failure.
    int failedState;
    // The label from a start until the source's first report; null for none.
    const wchar_t* startingText;
    // Writes the label once the source is switched off.
    void (*showOff)();
    // Writes the label for a record of the running start.
    void (*show)(const SourceState& state, const SourceSettings& started);
};

extern const SourceTableRow kSourceTable[kSourceCount];

// After the window is made: every source its settings switch on.
void startSourcesAtCreate();
// After a Save: every source stops, starts or starts afresh with its new copy as workerStepFor
// says, and its label follows.
void followSourcesAfterSave(const Settings& next);
// After the PC woke from sleep: every source that runs, or that ended by itself (a receiver
// whose socket failed), is stopped and started at once with the settings it ran with, so that
// rig control connects again without its pause after a failure and the receivers bind and join
// their groups again.
void startSourcesAfresh();
// A source started or stopped by a box of the window (the logger's enable box, the test-mode box).
void startSource(SourceRow row, const SourceSettings& settings);
void stopSource(SourceRow row);
bool sourceRunning(SourceRow row);
// Every source, the last row first.
void stopAllSources();
// WM_SOURCE_STATE: the row's newest record, dropped when its run is not the row's current one.
void showSourceState(WPARAM row);
