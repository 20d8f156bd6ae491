#pragma once

#include <atomic>
#include <chrono>

#include "status/station_status.h"

// The demo-data loop: one demo record every three seconds while running is set.
void runDemoSource(StatusState& status, const std::atomic<bool>& running);

// The same loop with a wait slice other than 100 ms; each cycle is 30 slices.
void runDemoSourceWithSlice(StatusState& status, const std::atomic<bool>& running,
                            std::chrono::nanoseconds slice);

// The demo record of the given cycle; the seven-row table repeats.
StationStatus demoRecord(uint64_t cycle);
