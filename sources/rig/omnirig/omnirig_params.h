// What OmniRig's properties of one radio mean for the dashboard: its mode flags as the
// dashboard's modes, which frequency counts, and when the radio counts as there. Platform-free.
#pragma once

#include <cstdint>
#include <string>

// OmniRig's values for the radio's state (its Status property); only kOmnirigOnline means the
// radio answers OmniRig.
constexpr int32_t kOmnirigNotConfigured = 0;
constexpr int32_t kOmnirigOnline = 4;

// OmniRig's mode flags (its Mode property takes one of them).
constexpr uint32_t kOmnirigCwUpper = 0x00800000;
constexpr uint32_t kOmnirigCwLower = 0x01000000;
constexpr uint32_t kOmnirigSsbUpper = 0x02000000;
constexpr uint32_t kOmnirigSsbLower = 0x04000000;
constexpr uint32_t kOmnirigDigitalUpper = 0x08000000;
constexpr uint32_t kOmnirigDigitalLower = 0x10000000;
constexpr uint32_t kOmnirigAm = 0x20000000;
constexpr uint32_t kOmnirigFm = 0x40000000;

// The dashboard's name for a mode: CW either side, USB, LSB, DIGU, DIGL (as the other rig
// programs post the digital sidebands), AM, FM; empty for a value that carries none of the mode
// flags (OmniRig's "unknown", or a radio that does not tell its mode).
std::wstring omnirigModeText(uint32_t mode);

// What one reading of a radio's properties gives.
struct OmnirigParams {
    int32_t status = kOmnirigNotConfigured;
    int32_t freq = 0;   // the frequency the radio works on, Hz; 0 when OmniRig does not know it
    int32_t freqA = 0;  // VFO A, which a radio that has no "current" frequency reports instead
    uint32_t mode = 0;
};

struct OmnirigReading {
    bool online = false;
    int64_t hertz = 0;
    std::wstring mode;
};

// The radio's frequency (Freq, or FreqA when Freq is 0; a negative value as none) and mode;
// online only in OmniRig's online state.
OmnirigReading omnirigReadingOf(const OmnirigParams& params);
