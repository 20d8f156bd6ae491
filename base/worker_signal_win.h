// How a worker thread is told to stop: the flag it runs while, and an event that a stop sets so
// that a worker waiting on it (beside its own socket, or in a pause) wakes at once. Nobody but
// the worker touches the worker's sockets: a socket closed by another thread could have its
// handle handed out again at once, and the worker would then work on someone else's. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>

struct WorkerSignal {
    WorkerSignal();
    ~WorkerSignal();
    WorkerSignal(const WorkerSignal&) = delete;
    WorkerSignal& operator=(const WorkerSignal&) = delete;

    std::atomic<bool> running{false};
    // Manual-reset; set by a stop, cleared before the next start. Null only when Windows could
    // not make it, which the worker that needs it reports.
    HANDLE stopEvent = nullptr;
    // The stop is followed at once by a start with new settings: nothing to report as a stop.
    std::atomic<bool> restarting{false};
};

// Before a worker thread starts: clears the stop event and the restart mark, then sets the
// running flag.
void beginWorkerRun(WorkerSignal& signal);

// Clears the running flag and sets the stop event; true when the flag was set.
bool requestWorkerStop(WorkerSignal& signal);
