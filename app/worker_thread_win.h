// The one shape every worker is started, followed and stopped in: its thread and stop signal, a
// start that reports a thread Windows would not make, a stop that waits (with a limit where
// asked) and the step taken after a Save. All called on the UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <thread>

#include "base/worker_signal_win.h"
#include "system/worker_restart.h"

struct WorkerThread : WorkerSignal {
    std::thread thread;
};

// Starts a worker that is not running. The name is what the log and the user are told when
// Windows cannot make the thread. body is handed the run this start begins; failed runs on the
// worker's thread, with that run, after a failure inside it (the worker is then stopped like one
// that ended by itself). False when no thread could be made.
bool startWorker(WorkerThread& worker, const wchar_t* name, std::function<void(uint32_t)> body,
                 std::function<void(uint32_t)> failed);

// Stops a worker and waits for its thread: at once, as every wait of a worker ends on its stop
// event; wake, when given, wakes a worker that waits on something else. With a limit and an
// ended event (set by the thread as its last act) the wait gives up after limitMs and the thread
// is left to the end of the process: false then.
bool stopWorker(WorkerThread& worker, const std::function<void()>& wake = nullptr,
                HANDLE ended = nullptr, DWORD limitMs = INFINITE);

// Stops the worker and starts it again at once with start and stop, its own; the stopped run
// is told why (a connection it closes says so in the log) and reports nothing as a stop.
void restartWorker(WorkerThread& worker, WorkerRestart why, const std::function<void()>& start,
                   const std::function<void()>& stop);

// Whether a worker is meant to run: it runs, or it ended by itself (a receiver whose socket
// failed, one stopped after an internal failure), which a fresh start may mend. A worker that
// was stopped, or that Windows gave no thread, is not.
bool workerMeantToRun(const WorkerThread& worker);

// Takes the step workerStepFor gives for a worker's new settings; start and stop are the
// worker's own. A restart is restartWorker's, for saved settings.
WorkerStep followWorker(WorkerThread& worker, bool enabled, bool changed,
                        UnchangedSettings unchanged, const std::function<void()>& start,
                        const std::function<void()>& stop);

// The user is told that a worker stays stopped as Windows gave it no thread.
void reportWorkerNotStarted(const wchar_t* worker);
