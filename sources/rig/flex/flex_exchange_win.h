// A FlexRadio's SmartSDR API on a rig link, as the rig poller follows it: the greeting, the
// subscriptions and the radio's model, then every slice change as the radio pushes it, with a
// ping every few seconds to tell a radio that went silent. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "sources/rig/rig_link_win.h"

// A ping goes out this often, and its reply must come before the next one is due.
constexpr DWORD kFlexPingMilliseconds = 5000;

// The whole connection, for the rig-program table.
extern const RigSteps kFlexSteps;
