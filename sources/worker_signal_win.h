// How a worker thread is told to stop: the flag it runs while, and the socket that a stop
// closes to end a blocking wait at once. Win32 only.
#pragma once

#include <winsock2.h>

#include <atomic>

struct WorkerSignal {
    std::atomic<bool> running{false};
    std::atomic<SOCKET> socket{INVALID_SOCKET};
};

// Closes the worker's socket if it still holds one; whoever takes it first closes it.
void closeWorkerSocket(WorkerSignal& signal);
