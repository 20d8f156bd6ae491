#pragma once

#include <atomic>

#include "status/station_status.h"

// The demo-data loop: one demo record every three seconds while running is set.
void runDemoSource(StatusState& status, const std::atomic<bool>& running);
