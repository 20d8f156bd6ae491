// A TCI server (ExpertSDR, Thetis and other SDR programs) as the rig poller follows it: a
// WebSocket of its own, the state the server pushes on connect up to "ready;", then every change
// as it comes. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "sources/rig/rig_link_win.h"

// The server's state must have come, up to its "ready;", this long after the upgrade.
constexpr DWORD kTciReadyMilliseconds = 10000;
// A change is written at once; the same state is written again, as a poll would, at most this
// often while frames keep coming.
constexpr DWORD kTciRefreshMilliseconds = 5000;

// The whole connection, for the rig-program table.
extern const RigSteps kTciSteps;
