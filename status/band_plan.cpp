#include "status/band_plan.h"

namespace {

struct BandRow {
    const wchar_t* name;
    int64_t lower;
    int64_t upper;
};

// Edges in hertz, both included. The microwave edges need 64 bits.
constexpr BandRow kBandPlan[] = {
    {L"160m", 1'800'000LL, 2'000'000LL},
    {L"80m", 3'500'000LL, 4'000'000LL},
    {L"60m", 5'200'000LL, 5'400'000LL},
    {L"40m", 7'000'000LL, 7'300'000LL},
    {L"30m", 10'100'000LL, 10'200'000LL},
    {L"20m", 14'000'000LL, 14'350'000LL},
    {L"17m", 18'068'000LL, 18'168'000LL},
    {L"15m", 21'000'000LL, 21'450'000LL},
    {L"12m", 24'890'000LL, 24'990'000LL},
    {L"10m", 28'000'000LL, 29'700'000LL},
    {L"6m", 50'000'000LL, 54'000'000LL},
    {L"4m", 70'000'000LL, 70'500'000LL},
    {L"2m", 144'000'000LL, 148'000'000LL},
    {L"1.25m", 222'000'000LL, 225'000'000LL},
    {L"70cm", 420'000'000LL, 450'000'000LL},
    {L"33cm", 902'000'000LL, 928'000'000LL},
    {L"23cm", 1'240'000'000LL, 1'300'000'000LL},
    {L"13cm", 2'300'000'000LL, 2'450'000'000LL},
    {L"9cm", 3'300'000'000LL, 3'500'000'000LL},
    {L"6cm", 5'650'000'000LL, 5'850'000'000LL},
    {L"3cm", 10'000'000'000LL, 10'500'000'000LL},
};

}  // namespace

std::wstring bandFromFrequency(int64_t hertz) {
    for (const BandRow& row : kBandPlan) {
        if (row.lower <= hertz && hertz <= row.upper) return row.name;
    }
    return L"Unknown";
}
