#include "sources/demo/demo_source.h"


namespace {

struct DemoRow {
    const wchar_t* freq;
    const wchar_t* band;
    const wchar_t* mode;
    bool calling;
};

constexpr DemoRow kDemoRows[] = {
    {L"14.074", L"20m", L"FT8", true},  {L"7.130", L"40m", L"SSB", false},
    {L"21.025", L"15m", L"CW", true},   {L"3.573", L"80m", L"FT8", false},
    {L"28.480", L"10m", L"SSB", true},  {L"50.313", L"6m", L"FT8", false},
    {L"144.174", L"2m", L"FT8", true},
};
constexpr uint64_t kDemoRowCount = sizeof kDemoRows / sizeof kDemoRows[0];

StationRecord recordFromRow(const DemoRow& row) {
    StationRecord r;
    r.freq = row.freq;
    r.band = row.band;
    r.mode = row.mode;
    r.mycall = L"QX7KB";
    r.opcall = L"TEST";
    r.radio = L"Test N1MM";
    r.op_status = row.calling ? L"Is calling" : L"Is searching";
    r.app = L"N1MM";
    r.call = L"DL1ABC";
    r.contestname = L"CQ WW DX";
    r.radios = 1;
    return r;
}

}  // namespace

StationRecord demoRecord(uint64_t cycle) { return recordFromRow(kDemoRows[cycle % kDemoRowCount]); }

void runDemoSource(StatusStore& status, const StopWait& waitForStop,
                   std::chrono::milliseconds cycle) {
    if (waitForStop(std::chrono::milliseconds(0))) return;
    for (uint64_t n = 0;; ++n) {
        replaceStatus(status, demoRecord(n));
        if (waitForStop(cycle)) return;
    }
}
