/*
 * Starts, stops and pauses workers through a flag and an event that change together. A stop drops
 * the flag before it sets the event, so a thread woken by the event finds the flag already down.
 * Waits given the whole signal read the flag before they sleep, which lets a stop count even
 * without an event. A socket gets its own event, which can be waited on beside the stop event.
 */
#include "base/worker_signal_win.h"

#include <algorithm>

// Manual-reset, so one finished wait does not use up the stop: later waits of the same run end at
// once too.
WorkerSignal::WorkerSignal() : stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WorkerSignal::~WorkerSignal() {
    if (stopEvent) CloseHandle(stopEvent);
}

uint32_t beginWorkerRun(WorkerSignal& signal) {
    // The last stop left the event set; uncleared, it would end the new run's first wait at once.
    if (signal.stopEvent) ResetEvent(signal.stopEvent);
    signal.restarting.store(WorkerRestart::kNone);
    // fetch_add returns the old number: from 4 this run is 5, and its stop makes the number 6.
    const uint32_t run = signal.run.fetch_add(1) + 1;
    signal.running.store(true);
    return run;
}

bool requestWorkerStop(WorkerSignal& signal) {
    // Read and cleared in one step, so of two stops at the same time only one gets true.
    const bool wasRunning = signal.running.exchange(false);
    signal.run.fetch_add(1);
    if (signal.stopEvent) SetEvent(signal.stopEvent);
    return wasRunning;
}

namespace {

// INFINITE itself would never end a timed wait; a longer wait than the largest finite one is
// not asked for.
DWORD waitMilliseconds(std::chrono::milliseconds duration) {
    // A negative count cast to DWORD would become a very long wait.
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
    // Anything but a timeout ends the pause as a stop, a failed wait included.
    return WaitForSingleObject(signal.stopEvent, waitMilliseconds(duration)) != WAIT_TIMEOUT;
}

namespace {

void takeMessages(const std::function<void(const MSG&)>& onThreadMessage) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message without a window has no window procedure to be dispatched to; without a
        // callback it is dropped.
        if (msg.hwnd == nullptr) {
            if (onThreadMessage) onThreadMessage(msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

bool waitForStopOrMessages(const WorkerSignal& signal, std::chrono::milliseconds duration,
                           const std::function<void(const MSG&)>& onThreadMessage) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that a stream of messages cannot stretch the pause.
    const Clock::time_point deadline = Clock::now() + duration;
    // Messages already queued are taken first: the wait below only wakes for new ones.
    takeMessages(onThreadMessage);
    while (signal.running.load()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        const DWORD handleCount = signal.stopEvent ? 1 : 0;
        const DWORD woke = MsgWaitForMultipleObjectsEx(
            handleCount, handleCount ? &signal.stopEvent : nullptr, waitMilliseconds(left),
            QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // Without the event a message itself wakes with WAIT_OBJECT_0, so the handle count is
        // tested first.
        if (handleCount && woke == WAIT_OBJECT_0) return true;
        // A stop that arrives just as the time runs out still counts.
        if (woke == WAIT_TIMEOUT) return !signal.running.load();
        if (woke == WAIT_FAILED) {
            // Nothing to wait on any more; the pause still ends on time, messages and all.
            Sleep(waitMilliseconds(std::min(left, std::chrono::milliseconds(50))));
        }
        takeMessages(onThreadMessage);
    }
    return true;
}

WorkerWake waitForStopOr(HANDLE stopEvent, HANDLE event, DWORD milliseconds) {
    // The stop comes first, so that when both are set the stop wins.
    const HANDLE handles[2] = {stopEvent, event};
    const bool withStop = stopEvent != nullptr;
    // Without a stop event the array is entered at its second element, so no null handle is waited
    // on.
    const DWORD woke = WaitForMultipleObjects(withStop ? 2 : 1, withStop ? handles : handles + 1,
                                              FALSE, milliseconds);
    if (woke == WAIT_TIMEOUT) return WorkerWake::kTimedOut;
    if (withStop && woke == WAIT_OBJECT_0) return WorkerWake::kStop;
    // The event has index 1 behind the stop event, and 0 when it is alone.
    if (woke == WAIT_OBJECT_0 + (withStop ? 1 : 0)) return WorkerWake::kEvent;
    return WorkerWake::kFailed;
}

WorkerWake waitForStopOr(const WorkerSignal& signal, HANDLE event, DWORD milliseconds) {
    if (!signal.running.load()) return WorkerWake::kStop;
    return waitForStopOr(signal.stopEvent, event, milliseconds);
}

// Auto-reset: the wait that sees it set also clears it, ready for the next network event.
SocketWake::SocketWake() : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

SocketWake::~SocketWake() {
    if (event) CloseHandle(event);
}

bool watchSocket(const SocketWake& wake, SOCKET socket, long networkEvents, int& error) {
    if (!wake.event) {
        error = static_cast<int>(GetLastError());
        // The last error may have been cleared since the constructor ran; a failure is not
        // reported as 0.
        if (error == 0) error = WSA_NOT_ENOUGH_MEMORY;
        return false;
    }
    if (WSAEventSelect(socket, wake.event, networkEvents) != SOCKET_ERROR) return true;
    error = WSAGetLastError();
    return false;
}
