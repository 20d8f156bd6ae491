#include "system/worker_restart.h"

WorkerStep workerStepFor(bool running, bool enabled, bool settingsChanged,
                         UnchangedSettings unchanged) {
    if (!enabled) return running ? WorkerStep::kStop : WorkerStep::kNone;
    if (!running) return WorkerStep::kStart;
    if (settingsChanged || unchanged == UnchangedSettings::kRestart) return WorkerStep::kRestart;
    return WorkerStep::kNone;
}
