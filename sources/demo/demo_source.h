// The demo source: made-up station records in turn, for trying the dashboards. Platform-free.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "status/station_status.h"

// Waits up to the time given for the worker's stop: true when it is to stop (at once when it
// already is), false when the time passed.
using StopWait = std::function<bool(std::chrono::milliseconds)>;

// How long each demo record stays.
constexpr std::chrono::milliseconds kDemoCycle{3000};

// The demo-data loop: a demo record at once and a new one every cycle until waitForStop says
// stop; nothing when the stop came before the start.
void runDemoSource(StatusStore& status, const StopWait& waitForStop,
                   std::chrono::milliseconds cycle = kDemoCycle);

// The demo record of the given cycle; the seven-row table repeats.
StationRecord demoRecord(uint64_t cycle);
