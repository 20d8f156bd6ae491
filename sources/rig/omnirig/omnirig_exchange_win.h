// OmniRig as the rig poller follows it: one radio of OmniRig's automation server, on this PC,
// each change as OmniRig tells it, through the COM thread of omnirig_com_win.h. Win32 only.
#pragma once

#include <windows.h>

#include "sources/rig/rig_link_win.h"

// The set-up (OmniRig started or found, the radio online) must be done within this time, and
// after it a reading must come within the rig interval and this time again; else OmniRig is
// taken as hung, and its call is left behind.
constexpr DWORD kOmnirigAnswerMilliseconds = 10000;

// A new run (after a Save or a wake) waits this long for the run before it to let go of
// OmniRig, which takes moments; longer, its call is taken as hung and the run fails as busy.
constexpr DWORD kOmnirigLetGoMilliseconds = 5000;

// The whole following, for the rig-program table.
extern const RigSteps kOmnirigSteps;
