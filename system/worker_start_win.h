// Starting a worker thread so that neither Windows refusing one nor a failure inside it ends
// the program. Win32 only.
#pragma once

#include <functional>
#include <thread>

// Runs a worker's body. An exception that leaves it (an allocation that failed, or anything
// else) is caught here, logged with the worker's name, and onFailure, when given, runs on this
// thread: the worker has stopped and onFailure shows it. An uncaught exception would end the
// whole program, and an operator's station would go off the dashboards without a word.
void runWorkerBody(const wchar_t* worker, const std::function<void()>& body,
                   const std::function<void()>& onFailure);

// Starts thread with runWorkerBody. When no thread can be created (std::thread throws), that is
// logged and the result is false; the caller tells the user which worker stays stopped.
bool startWorkerThread(std::thread& thread, const wchar_t* worker, std::function<void()> body,
                       std::function<void()> onFailure = nullptr);
