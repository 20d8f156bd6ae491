#include "app/worker_thread_win.h"

#include <string>
#include <utility>

#include "system/worker_start_win.h"

namespace {

// A worker that ended by itself (for example a receiver that could not bind) leaves its
// thread joinable; a new start must not replace a joinable thread object.
void joinIfJoinable(WorkerThread& worker) {
    if (worker.thread.joinable()) worker.thread.join();
}

}  // namespace

void reportWorkerNotStarted(const wchar_t* worker) {
    const std::wstring text = std::wstring(L"Windows could not start the ") + worker +
                              L" (no new thread). It stays stopped until Vantrel is started "
                              L"again.";
    MessageBoxW(nullptr, text.c_str(), L"Vantrel", MB_OK | MB_ICONERROR);
}

// Both the body and the failure are handed the run this start begins: a stop may come before
// the new thread's first instruction, and a run read there would be the stop's, which the
// window takes as current.
bool startWorker(WorkerThread& worker, const wchar_t* name, std::function<void(uint32_t)> body,
                 std::function<void(uint32_t)> failed) {
    if (worker.running.load()) return true;
    joinIfJoinable(worker);
    const uint32_t run = beginWorkerRun(worker);
    auto onFailure = [&worker, run, failed = std::move(failed)] {
        worker.running.store(false);
        if (failed) failed(run);
    };
    if (startWorkerThread(worker.thread, name, [run, body = std::move(body)] { body(run); },
                          onFailure)) {
        return true;
    }
    worker.running.store(false);
    reportWorkerNotStarted(name);
    return false;
}

bool stopWorker(WorkerThread& worker, const std::function<void()>& wake, HANDLE ended,
                DWORD limitMs) {
    if (requestWorkerStop(worker) && wake) wake();
    if (!worker.thread.joinable()) return true;
    if (ended != nullptr && WaitForSingleObject(ended, limitMs) == WAIT_TIMEOUT) {
        worker.thread.detach();
        return false;
    }
    worker.thread.join();
    return true;
}

void restartWorker(WorkerThread& worker, WorkerRestart why, const std::function<void()>& start,
                   const std::function<void()>& stop) {
    // The new run says so at once; nothing to report as a stop in between.
    worker.restarting.store(why);
    stop();
    start();
}

WorkerStep followWorker(WorkerThread& worker, bool enabled, bool changed,
                        UnchangedSettings unchanged, const std::function<void()>& start,
                        const std::function<void()>& stop) {
    const WorkerStep step = workerStepFor(worker.running.load(), enabled, changed, unchanged);
    switch (step) {
        case WorkerStep::kStop:
            stop();
            break;
        case WorkerStep::kRestart:
            restartWorker(worker, WorkerRestart::kSettingsSaved, start, stop);
            break;
        case WorkerStep::kStart:
            start();
            break;
        case WorkerStep::kNone:
            break;
    }
    return step;
}

bool workerMeantToRun(const WorkerThread& worker) {
    // A stop joins the thread; only a thread that ended by itself is left joinable.
    return worker.running.load() || worker.thread.joinable();
}
