// Starting a worker thread without ending the program when Windows refuses one. Win32 only.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

// Tells the user which worker could not be started and that it stays stopped.
void reportWorkerNotStarted(const wchar_t* worker);

// Starts thread with the body and its arguments. When no thread can be created (std::thread
// throws), the user is told which worker stays stopped and the result is false: an uncaught
// exception would end the whole program.
template <typename... Body>
bool startWorkerThread(std::thread& thread, const wchar_t* worker, Body&&... body) {
    try {
        thread = std::thread(std::forward<Body>(body)...);
        return true;
    } catch (const std::system_error&) {
        reportWorkerNotStarted(worker);
        return false;
    }
}
