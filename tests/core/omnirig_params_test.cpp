// OmniRig's properties of one radio as the dashboard reads them: its mode flags, the frequency
// that counts and when the radio is online.
#include "sources/rig/omnirig/omnirig_params.h"

#include <gtest/gtest.h>

namespace {

TEST(OmnirigParams, ModeFlagsAsTheDashboardNamesThem) {
    const struct {
        uint32_t mode;
        const wchar_t* text;
    } cases[] = {
        {0x00800000, L"CW"},   {0x01000000, L"CW"},  {0x02000000, L"USB"}, {0x04000000, L"LSB"},
        {0x08000000, L"DIGU"}, {0x10000000, L"DIGL"}, {0x20000000, L"AM"}, {0x40000000, L"FM"},
        // OmniRig's "unknown", no flag at all, and flags that are no mode (VFO, split, RX).
        {0x00000001, L""},     {0, L""},              {0x00208000, L""},   {0x80000000, L""},
        // A mode flag beside others that are no mode is still read.
        {0x02200000, L"USB"},
    };
    for (const auto& c : cases) EXPECT_EQ(omnirigModeText(c.mode), c.text) << std::hex << c.mode;
}

TEST(OmnirigParams, FrequencyIsFreqOrElseVfoAAndOnlineOnlyInTheOnlineState) {
    const struct {
        OmnirigParams params;
        bool online;
        int64_t hertz;
        const wchar_t* mode;
    } cases[] = {
        {{4, 14074000, 7074000, 0x08000000}, true, 14074000, L"DIGU"},
        {{4, 0, 7074000, 0x04000000}, true, 7074000, L"LSB"},
        {{4, 0, 0, 0x02000000}, true, 0, L"USB"},
        {{4, -5, 7074000, 0}, true, 0, L""},
        {{4, 0, -1, 0}, true, 0, L""},
        // Not configured, disabled, port busy, not responding: not online, whatever is read.
        {{0, 14074000, 0, 0x02000000}, false, 14074000, L"USB"},
        {{1, 14074000, 0, 0}, false, 14074000, L""},
        {{2, 0, 0, 0}, false, 0, L""},
        {{3, 0, 0, 0}, false, 0, L""},
        {{5, 0, 0, 0}, false, 0, L""},
    };
    for (const auto& c : cases) {
        const OmnirigReading r = omnirigReadingOf(c.params);
        EXPECT_EQ(r.online, c.online) << c.params.status;
        EXPECT_EQ(r.hertz, c.hertz) << c.params.freq << " " << c.params.freqA;
        EXPECT_EQ(r.mode, c.mode);
    }
}

}  // namespace
