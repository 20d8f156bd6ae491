/*
 * Binds each program to the steps its own subfolder exports; lookup is by position, so a row out
 * of RigProgram order would drive the wrong program.
 */
#include "sources/rig/rig_programs_win.h"

#include "sources/rig/flex/flex_exchange_win.h"
#include "sources/rig/flrig/flrig_exchange_win.h"
#include "sources/rig/hrd/hrd_exchange_win.h"
#include "sources/rig/rigctld/rigctld_exchange_win.h"

const RigProgramRow kRigProgramRows[kRigProgramCount] = {
    {kRigProgramHrd, &kHrdSteps},
    {kRigProgramRigctld, &kRigctldSteps},
    {kRigProgramFlrig, &kFlrigSteps},
    {kRigProgramFlex, &kFlexSteps},
};

const RigProgramRow& rigProgramRow(int32_t program) { return kRigProgramRows[rigProgramOf(program)]; }
