#include "system/worker_start_win.h"

#include <windows.h>

#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "system/log_win.h"

void reportWorkerNotStarted(const wchar_t* worker) {
    const std::wstring text = std::wstring(L"Windows could not start the ") + worker +
                              L" (no new thread). It stays stopped until Vantrel is started "
                              L"again.";
    MessageBoxW(nullptr, text.c_str(), L"Vantrel", MB_OK | MB_ICONERROR);
}

namespace {

// After an allocation failed the log line itself may not be had; the worker still stops and
// says so on its label.
void logWorkerFailure(const wchar_t* worker, const char* reason) noexcept {
    try {
        std::string line = "Worker stopped after an internal failure: ";
        for (const wchar_t* c = worker; *c != L'\0'; ++c) line += static_cast<char>(*c & 0x7F);
        line += ", ";
        line += reason;
        logEvent(line);
    } catch (...) {
    }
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
        reportWorkerNotStarted(worker);
        return false;
    } catch (const std::bad_alloc&) {
        reportWorkerNotStarted(worker);
        return false;
    }
}
