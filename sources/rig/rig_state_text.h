// What the rig control state label says. Platform-free.
#pragma once

#include <cstdint>
#include <string>

#include "sources/rig/rig_state.h"

// The label for a state the poller of program (RigProgram) reported; radio is the name the
// program gave at the set-up (with kRefused, what it refused), host the host field the poller
// was started with.
std::wstring rigStateText(int32_t program, RigState state, const std::wstring& radio,
                          const std::wstring& host);
