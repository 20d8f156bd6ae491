// The station record one poll of any rig control program makes. Platform-free.
#pragma once

#include <cstdint>
#include <string>

#include "status/station_status.h"

// The whole live record of one poll; app names the program ("HRD", "Hamlib", "FLRig").
StationRecord buildRigStatus(int64_t hertz, const std::wstring& mode, const std::wstring& mycall,
                             const std::wstring& opcall, const std::wstring& radio,
                             const wchar_t* app);
