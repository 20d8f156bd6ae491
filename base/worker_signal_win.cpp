#include "base/worker_signal_win.h"

WorkerSignal::WorkerSignal() : stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WorkerSignal::~WorkerSignal() {
    if (stopEvent) CloseHandle(stopEvent);
}

uint32_t beginWorkerRun(WorkerSignal& signal) {
    if (signal.stopEvent) ResetEvent(signal.stopEvent);
    signal.restarting.store(false);
    const uint32_t run = signal.run.fetch_add(1) + 1;
    signal.running.store(true);
    return run;
}

bool requestWorkerStop(WorkerSignal& signal) {
    const bool wasRunning = signal.running.exchange(false);
    signal.run.fetch_add(1);
    if (signal.stopEvent) SetEvent(signal.stopEvent);
    return wasRunning;
}

namespace {

// INFINITE itself would never end a timed wait; a longer wait than the largest finite one is
// not asked for.
DWORD waitMilliseconds(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return 0;
    constexpr long long kLongest = INFINITE - 1;
    return duration.count() >= kLongest ? static_cast<DWORD>(kLongest)
                                        : static_cast<DWORD>(duration.count());
}

}  // namespace

bool waitFor(const WorkerSignal& signal, std::chrono::milliseconds duration) {
    if (!signal.running.load()) return true;
    if (!signal.stopEvent) {
        // Without the event only the flag tells of a stop; the pause still ends on time.
        Sleep(waitMilliseconds(duration));
        return !signal.running.load();
    }
    return WaitForSingleObject(signal.stopEvent, waitMilliseconds(duration)) != WAIT_TIMEOUT;
}

WorkerWake waitForStopOr(HANDLE stopEvent, HANDLE event, DWORD milliseconds) {
    // The stop comes first, so that when both are set the stop wins.
    const HANDLE handles[2] = {stopEvent, event};
    const bool withStop = stopEvent != nullptr;
    const DWORD woke = WaitForMultipleObjects(withStop ? 2 : 1, withStop ? handles : handles + 1,
                                              FALSE, milliseconds);
    if (woke == WAIT_TIMEOUT) return WorkerWake::kTimedOut;
    if (withStop && woke == WAIT_OBJECT_0) return WorkerWake::kStop;
    if (woke == WAIT_OBJECT_0 + (withStop ? 1 : 0)) return WorkerWake::kEvent;
    return WorkerWake::kFailed;
}

WorkerWake waitForStopOr(const WorkerSignal& signal, HANDLE event, DWORD milliseconds) {
    if (!signal.running.load()) return WorkerWake::kStop;
    return waitForStopOr(signal.stopEvent, event, milliseconds);
}

SocketWake::SocketWake() : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

SocketWake::~SocketWake() {
    if (event) CloseHandle(event);
}

bool watchSocket(const SocketWake& wake, SOCKET socket, long networkEvents, int& error) {
    if (!wake.event) {
        error = static_cast<int>(GetLastError());
        if (error == 0) error = WSA_NOT_ENOUGH_MEMORY;
        return false;
    }
    if (WSAEventSelect(socket, wake.event, networkEvents) != SOCKET_ERROR) return true;
    error = WSAGetLastError();
    return false;
}
