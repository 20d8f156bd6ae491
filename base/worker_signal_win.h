// How a worker thread is told to stop, and the one way it waits: for its stop signal alone (a
// pause, a poll interval) or for its stop signal together with its socket. Either wait ends at
// once on a stop, so no worker sleeps in slices or looks at a flag on a timer, and nobody but
// the worker touches the worker's sockets: a socket closed by another thread could have its
// handle handed out again at once, and the worker would then work on someone else's. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

// Why a stop is followed at once by a new start: the stopped run reports nothing as a stop, and
// a connection it closes is logged with this reason.
enum class WorkerRestart { kNone, kSettingsSaved, kPowerResumed };

struct WorkerSignal {
    WorkerSignal();
    ~WorkerSignal();
    WorkerSignal(const WorkerSignal&) = delete;
    WorkerSignal& operator=(const WorkerSignal&) = delete;

    std::atomic<bool> running{false};
    // Manual-reset; set by a stop, cleared before the next start. Null only when Windows could
    // not make it: a worker that needs it does not run without it, and says so.
    HANDLE stopEvent = nullptr;
    // The stop is followed at once by a new start, and why.
    std::atomic<WorkerRestart> restarting{WorkerRestart::kNone};
    // Changes at every start and every stop. A worker is handed the number its start made and
    // sends it with its reports, so that the window can drop a report of a run that has been
    // stopped since.
    std::atomic<uint32_t> run{0};
};

// Before a worker thread starts: clears the stop event and the restart mark, starts a new run
// and sets the running flag. Returns the new run, which the thread is to be handed: read by
// the thread itself it could already be the number of a stop that came before it began.
uint32_t beginWorkerRun(WorkerSignal& signal);

// Clears the running flag, ends the current run and sets the stop event; true when the flag
// was set.
bool requestWorkerStop(WorkerSignal& signal);

// Waits until the worker is stopped or the time has passed: true when it is to stop (at once
// when it already is), false when the time passed. The worker's only way to pause.
bool waitFor(const WorkerSignal& signal, std::chrono::milliseconds duration);

// For a thread that must pump messages (a COM client's): waits until the worker is stopped or
// the time has passed, and meanwhile takes every message sent or posted to this thread. A
// message posted to the thread itself (no window) goes to onThreadMessage when given; a window's
// message is dispatched to it. True when it is to stop (at once when it already is), false when
// the time passed.
bool waitForStopOrMessages(const WorkerSignal& signal, std::chrono::milliseconds duration,
                           const std::function<void(const MSG&)>& onThreadMessage = nullptr);

// What ended a wait for the stop signal and one more event.
enum class WorkerWake { kStop, kEvent, kTimedOut, kFailed };

// Waits for the stop event and one more event (a socket's, see watchSocket) together, for the
// time given or, by default, for as long as it takes: a worker that waits on its socket this way
// needs no timed wake-up to notice a stop. When both are set the stop wins. After kFailed,
// GetLastError() says why.
WorkerWake waitForStopOr(HANDLE stopEvent, HANDLE event, DWORD milliseconds = INFINITE);
WorkerWake waitForStopOr(const WorkerSignal& signal, HANDLE event, DWORD milliseconds = INFINITE);

// An auto-reset event that a socket sets when one of its network events happens (WSAEventSelect;
// the socket is non-blocking from then on). Close the socket before this goes.
struct SocketWake {
    SocketWake();
    ~SocketWake();
    SocketWake(const SocketWake&) = delete;
    SocketWake& operator=(const SocketWake&) = delete;

    HANDLE event = nullptr;
};

// Ties the socket's network events (FD_READ, ...) to wake's event; false with the Winsock error
// in error when that cannot be done.
bool watchSocket(const SocketWake& wake, SOCKET socket, long networkEvents, int& error);
