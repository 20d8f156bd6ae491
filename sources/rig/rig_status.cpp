/*
 * Builds a fresh record from one reading and the station settings; it touches no shared state, and
 * the poller applies the result.
 */
#include "sources/rig/rig_status.h"

#include "base/number_text.h"
#include "status/band_plan.h"

StationRecord buildRigStatus(int64_t hertz, const std::wstring& mode, const std::wstring& mycall,
                             const std::wstring& opcall, const std::wstring& radio,
                             const wchar_t* app) {
    StationRecord record;
    // Without a positive frequency, freq and band stay as a new record has them.
    if (hertz > 0) {
        formatMegahertz(hertz, record.freq);
        record.band = bandFromFrequency(hertz);
    }
    record.mode = mode;
    record.mycall = mycall;
    record.opcall = opcall;
    record.radio = radio;
    record.app = app;
    record.radios = 1;
    return record;
}
