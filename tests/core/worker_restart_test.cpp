#include "system/worker_restart.h"

#include <gtest/gtest.h>

namespace {

struct StepCase {
    bool running;
    bool enabled;
    bool changed;
    UnchangedSettings unchanged;
    WorkerStep step;
};

TEST(WorkerRestart, EveryCombination) {
    constexpr auto kKeep = UnchangedSettings::kKeepRunning;
    constexpr auto kAgain = UnchangedSettings::kRestart;
    const StepCase cases[] = {
        // Switched off: a running worker stops, a stopped one stays so.
        {true, false, false, kKeep, WorkerStep::kStop},
        {true, false, true, kAgain, WorkerStep::kStop},
        {false, false, true, kKeep, WorkerStep::kNone},
        {false, false, false, kAgain, WorkerStep::kNone},
        // Switched on and not running (never started, or ended by itself): it starts.
        {false, true, false, kKeep, WorkerStep::kStart},
        {false, true, true, kAgain, WorkerStep::kStart},
        // Running: new settings mean a fresh start; the same ones only where a Save asks for it.
        {true, true, true, kKeep, WorkerStep::kRestart},
        {true, true, true, kAgain, WorkerStep::kRestart},
        {true, true, false, kKeep, WorkerStep::kNone},
        {true, true, false, kAgain, WorkerStep::kRestart},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(workerStepFor(c.running, c.enabled, c.changed, c.unchanged), c.step)
            << c.running << c.enabled << c.changed << static_cast<int>(c.unchanged);
    }
}

}  // namespace
