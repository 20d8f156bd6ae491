// What following new settings does to a worker: the one rule every start-stop path of the
// program goes through. Platform-free.
#pragma once

enum class WorkerStep { kNone, kStart, kStop, kRestart };

// Whether a worker that runs on with settings that did not change is started afresh anyway.
enum class UnchangedSettings { kKeepRunning, kRestart };

// A worker switched off stops; one switched on starts, or, when it runs already, starts afresh
// with its new settings when they changed (and, with kRestart, when they did not).
WorkerStep workerStepFor(bool running, bool enabled, bool settingsChanged,
                         UnchangedSettings unchanged);
