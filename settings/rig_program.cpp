/*
 * Looks up ports and names in parallel arrays indexed by RigProgram. The lookups pass their value
 * through rigProgramOf first, so one out of range reads entry 0 instead of memory outside the
 * array.
 */
#include "settings/rig_program.h"

#include "base/trim.h"

const wchar_t* const kRigProgramKeys[] = {L"hrd", L"rigctld", L"flrig", L"flex", nullptr};

namespace {

constexpr int32_t kRigProgramPorts[kRigProgramCount] = {kDefaultHrdPort, 4532, 12345, 4992};

const wchar_t* const kRigProgramNames[kRigProgramCount] = {L"HRD", L"rigctld", L"FLRig",
                                                           L"FlexRadio"};
const wchar_t* const kRigProgramApps[kRigProgramCount] = {L"HRD", L"Hamlib", L"FLRig",
                                                          L"SmartSDR"};

}  // namespace

const wchar_t* rigProgramName(int32_t program) { return kRigProgramNames[rigProgramOf(program)]; }

const wchar_t* rigProgramApp(int32_t program) { return kRigProgramApps[rigProgramOf(program)]; }

RigProgram rigProgramOf(int32_t value) {
    return value >= 0 && value < kRigProgramCount ? static_cast<RigProgram>(value) : kRigProgramHrd;
}

int32_t rigProgramDefaultPort(int32_t program) { return kRigProgramPorts[rigProgramOf(program)]; }

std::wstring portAfterProgramChange(int32_t from, int32_t to, const std::wstring& typedPort) {
    // Compared after mapping, so 0 and an unknown 9 are the same program and the field stays.
    if (rigProgramOf(from) == rigProgramOf(to)) return typedPort;
    // Going from HRD to rigctld, " 7809 " becomes 4532, while 7810 stays as typed.
    if (trimSpace(typedPort) != std::to_wstring(rigProgramDefaultPort(from))) return typedPort;
    return std::to_wstring(rigProgramDefaultPort(to));
}
