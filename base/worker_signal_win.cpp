#include "base/worker_signal_win.h"

WorkerSignal::WorkerSignal() : stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WorkerSignal::~WorkerSignal() {
    if (stopEvent) CloseHandle(stopEvent);
}

void beginWorkerRun(WorkerSignal& signal) {
    if (signal.stopEvent) ResetEvent(signal.stopEvent);
    signal.restarting.store(false);
    signal.running.store(true);
}

bool requestWorkerStop(WorkerSignal& signal) {
    const bool wasRunning = signal.running.exchange(false);
    if (signal.stopEvent) SetEvent(signal.stopEvent);
    return wasRunning;
}
