// Which rig control program the rig page reads, how settings.ini names it, and the port each
// one listens on by default. Platform-free.
#pragma once

#include <cstdint>
#include <string>

// The value of Settings::rigProgram; the order is that of the page's choice.
enum RigProgram : int32_t {
    kRigProgramHrd = 0,
    kRigProgramRigctld = 1,
    kRigProgramFlrig = 2,
    kRigProgramFlex = 3,
};
constexpr int32_t kRigProgramCount = 4;

// Ham Radio Deluxe's port, which is also the rig page's default.
constexpr int32_t kDefaultHrdPort = 7809;

// The key values of [hrd] program, in RigProgram order, ended by a null.
extern const wchar_t* const kRigProgramKeys[];

// The port a program listens on unless told otherwise: 7809, 4532, 12345, 4992. A value out of
// range reads as Ham Radio Deluxe, as it does everywhere.
int32_t rigProgramDefaultPort(int32_t program);

// The program's short name, as the rig page's status line and the log call it: "HRD",
// "rigctld", "FLRig", "FlexRadio".
const wchar_t* rigProgramName(int32_t program);
// What a poll of the program writes into the station's app field: "HRD", "Hamlib", "FLRig",
// "SmartSDR".
const wchar_t* rigProgramApp(int32_t program);

// The program a stored value stands for: Ham Radio Deluxe for anything that is not one.
RigProgram rigProgramOf(int32_t value);

// The port field after the program changed from one to another: the new program's default port
// when the field holds the old program's (the operator never chose it), otherwise as typed.
std::wstring portAfterProgramChange(int32_t from, int32_t to, const std::wstring& typedPort);
