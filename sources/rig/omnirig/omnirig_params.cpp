/*
 * Turns OmniRig's raw property values into one reading: frequency and online state are settled
 * directly, the mode by a scan of a flag table.
 */
#include "sources/rig/omnirig/omnirig_params.h"

namespace {

struct ModeRow {
    uint32_t flag;
    const wchar_t* shown;
};

// CW is CW whichever sideband the radio keys it on: the dashboard has no reverse CW.
const ModeRow kModes[] = {
    {kOmnirigCwUpper, L"CW"},         {kOmnirigCwLower, L"CW"},
    {kOmnirigSsbUpper, L"USB"},       {kOmnirigSsbLower, L"LSB"},
    {kOmnirigDigitalUpper, L"DIGU"},  {kOmnirigDigitalLower, L"DIGL"},
    {kOmnirigAm, L"AM"},              {kOmnirigFm, L"FM"},
};

}  // namespace

std::wstring omnirigModeText(uint32_t mode) {
    // The table's order decides when several flags are set: 0x22000000 gives USB, whose row stands
    // before AM's.
    for (const ModeRow& row : kModes) {
        if ((mode & row.flag) != 0) return row.shown;
    }
    return {};
}

OmnirigReading omnirigReadingOf(const OmnirigParams& params) {
    OmnirigReading reading;
    reading.online = params.status == kOmnirigOnline;
    // Only 0 falls back to freqA; a negative freq does not, and ends as 0 Hz.
    const int32_t hertz = params.freq != 0 ? params.freq : params.freqA;
    reading.hertz = hertz > 0 ? hertz : 0;
    reading.mode = omnirigModeText(params.mode);
    return reading;
}
