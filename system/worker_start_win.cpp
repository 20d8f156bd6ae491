#include "system/worker_start_win.h"

#include <windows.h>

#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "system/log_win.h"

namespace {

// After an allocation failed the log line itself may not be had; the worker still stops and
// says so on its label.
void logWorkerLine(const char* what, const wchar_t* worker, const char* reason) noexcept {
    try {
        std::string line = what;
        for (const wchar_t* c = worker; *c != L'\0'; ++c) line += static_cast<char>(*c & 0x7F);
        line += ", ";
        line += reason;
        logEvent(line);
    } catch (...) {
    }
}

void logWorkerFailure(const wchar_t* worker, const char* reason) noexcept {
    logWorkerLine("Worker stopped after an internal failure: ", worker, reason);
}

}  // namespace

void runWorkerBody(const wchar_t* worker, const std::function<void()>& body,
                   const std::function<void()>& onFailure) {
    try {
        body();
        return;
    } catch (const std::bad_alloc&) {
        logWorkerFailure(worker, "out of memory");
    } catch (const std::exception& e) {
        logWorkerFailure(worker, e.what());
    } catch (...) {
        logWorkerFailure(worker, "unknown exception");
    }
    if (!onFailure) return;
    try {
        onFailure();
    } catch (...) {
        logWorkerFailure(worker, "its failure could not be shown");
    }
}

bool startWorkerThread(std::thread& thread, const wchar_t* worker, std::function<void()> body,
                       std::function<void()> onFailure) {
    try {
        thread = std::thread(
            [worker](const std::function<void()>& run, const std::function<void()>& failed) {
                runWorkerBody(worker, run, failed);
            },
            std::move(body), std::move(onFailure));
        return true;
    } catch (const std::system_error&) {
        logWorkerLine("Worker not started: ", worker, "Windows gave it no new thread");
        return false;
    } catch (const std::bad_alloc&) {
        logWorkerLine("Worker not started: ", worker, "no memory for a new thread");
        return false;
    }
}
