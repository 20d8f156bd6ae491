// The rig-program table: one row per rig control program the poller drives, with its steps.
// A new program is a row here and a subfolder of its own. Win32 only.
#pragma once

#include <cstdint>

#include "settings/rig_program.h"
#include "sources/rig/rig_link_win.h"

// Names, ports and settings keys of a program stay with the settings (rig_program.h), which
// the rig page and the INI file need without this folder.
struct RigProgramRow {
    RigProgram program;
    const RigSteps* steps;  // its set-up, poll and what follows a set-up that worked
};

// In RigProgram order, one row for each of kRigProgramCount.
extern const RigProgramRow kRigProgramRows[kRigProgramCount];

// The row of the program a stored value stands for: Ham Radio Deluxe's for anything that is
// not one, as everywhere.
const RigProgramRow& rigProgramRow(int32_t program);
