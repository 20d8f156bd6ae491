/*
 * Takes the socket out with an atomic exchange, so of two callers only one gets the handle and
 * closes it.
 */
#include "sources/worker_signal_win.h"

void closeWorkerSocket(WorkerSignal& signal) {
    const SOCKET old = signal.socket.exchange(INVALID_SOCKET);
    if (old != INVALID_SOCKET) closesocket(old);
}
