#include "status/station_status.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct FakeStatus {
    StatusState state;
    int64_t now = 1'000'000'000'000LL;
    int notifications = 0;
    FakeStatus() {
        state.clock = [this] { return now; };
        state.onChanged = [this] { ++notifications; };
    }
    void advanceSeconds(double s) { now += static_cast<int64_t>(s * 1e9); }
};

StationStatus radioRecord(const wchar_t* freq, const wchar_t* radio, const wchar_t* call = L"") {
    StationStatus r;
    r.freq = freq;
    r.band = L"20m";
    r.mode = L"CW";
    r.radio = radio;
    r.op_status = L"Is calling";
    r.call = call;
    r.app = L"N1MM";
    return r;
}

TEST(StationStatus, SnapshotBeforeAnyUpdateIsDefault) {
    FakeStatus f;
    StatusSnapshot snap = snapshotStatus(f.state);
    EXPECT_EQ(snap.changeCount, 0u);
    EXPECT_EQ(snap.status, StationStatus());
    EXPECT_EQ(snap.status.radios, 1);
}

TEST(StationStatus, TwoRadiosMergeIntoMainAndSecondFields) {
    FakeStatus f;
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"IC-7300"), false);
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"K3"), false);
    StatusSnapshot s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.freq, L"14.074");
    EXPECT_EQ(s.status.radio, L"IC-7300");
    EXPECT_EQ(s.status.freq2, L"7.030");
    EXPECT_EQ(s.status.radio2, L"K3");
    EXPECT_EQ(s.status.band2, L"20m");
    EXPECT_EQ(s.status.mode2, L"CW");
    EXPECT_EQ(s.status.op_status2, L"Is calling");
    EXPECT_EQ(s.status.radios, 2);
    EXPECT_EQ(s.changeCount, 2u);
    EXPECT_EQ(f.notifications, 2);
}

TEST(StationStatus, RadioTwoAloneFillsMainFields) {
    FakeStatus f;
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"K3"), false);
    StatusSnapshot s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.freq, L"7.030");
    EXPECT_EQ(s.status.radio, L"K3");
    EXPECT_EQ(s.status.radios, 1);
    EXPECT_TRUE(s.status.freq2.empty());
}

TEST(StationStatus, RadiosOneThreeSevenShowTheTwoLowest) {
    FakeStatus f;
    applyRadioUpdate(f.state, 7, radioRecord(L"50.313", L"R7"), false);
    applyRadioUpdate(f.state, 3, radioRecord(L"21.025", L"R3"), false);
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"R1"), false);
    StatusSnapshot s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.radio, L"R1");
    EXPECT_EQ(s.status.radio2, L"R3");
    EXPECT_EQ(s.status.radios, 2);
    EXPECT_EQ(f.state.radioTable.size(), 3u);
}

struct StaleCase {
    const char* name;
    double gapSeconds;
    int expectedRadios;
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class StaleRadio : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleRadio, SilentRadioIsDroppedOnlyPastNinetySeconds) {
    FakeStatus f;
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"K3"), false);
    f.now += static_cast<int64_t>(GetParam().gapSeconds * 1e9);
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"IC-7300"), false);
    StatusSnapshot s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.radios, GetParam().expectedRadios);
    EXPECT_EQ(s.status.radio2.empty(), GetParam().expectedRadios == 1);
    EXPECT_EQ(f.state.radioTable.size(), static_cast<size_t>(GetParam().expectedRadios));
    EXPECT_EQ(f.state.radioLastSeen.size(), f.state.radioTable.size());
}

INSTANTIATE_TEST_SUITE_P(
    Ages, StaleRadio,
    ::testing::Values(StaleCase{"10s", 10, 2}, StaleCase{"90s", 90, 2},
                      StaleCase{"just_past_90s", 90.000000001, 1}, StaleCase{"600s", 600, 1}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

TEST(StationStatus, RadioJustStoredIsNeverDropped) {
    FakeStatus f;
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"A"), false);
    f.advanceSeconds(500);
    applyRadioUpdate(f.state, 1, radioRecord(L"14.075", L"A"), false);
    EXPECT_EQ(snapshotStatus(f.state).status.freq, L"14.075");
}

TEST(StationStatus, CallAndContestCarryOverBetweenRadioUpdates) {
    FakeStatus f;
    StationStatus first = radioRecord(L"14.074", L"A", L"DL1ABC");
    first.contestname = L"CQ WW DX";
    applyRadioUpdate(f.state, 1, first, true);
    // No call and no contest element: both are kept.
    applyRadioUpdate(f.state, 1, radioRecord(L"14.075", L"A"), false);
    StatusSnapshot s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.call, L"DL1ABC");
    EXPECT_EQ(s.status.contestname, L"CQ WW DX");
    // An empty contest element empties it; a new call replaces the old one.
    applyRadioUpdate(f.state, 1, radioRecord(L"14.076", L"A", L"OK1XYZ"), true);
    s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.call, L"OK1XYZ");
    EXPECT_EQ(s.status.contestname, L"");
}

TEST(StationStatus, ContactAsFirstUpdate) {
    FakeStatus f;
    applyContactUpdate(f.state, L"DL1ABC", L"CQ WW DX", L"QX7KB");
    StatusSnapshot s = snapshotStatus(f.state);
    StationStatus expected;
    expected.call = L"DL1ABC";
    expected.contestname = L"CQ WW DX";
    expected.mycall = L"QX7KB";
    expected.app = L"N1MM";
    EXPECT_EQ(s.status, expected);
    EXPECT_EQ(s.changeCount, 1u);
    EXPECT_EQ(f.notifications, 1);
}

TEST(StationStatus, ContactKeepsOtherFieldsAndCarriesIntoNextRadioUpdate) {
    FakeStatus f;
    StationStatus r = radioRecord(L"14.074", L"A");
    r.mycall = L"OLD";
    r.app = L"Brindle";
    applyRadioUpdate(f.state, 1, r, false);
    applyContactUpdate(f.state, L"", L"", L"");
    StatusSnapshot s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.call, L"");
    EXPECT_EQ(s.status.mycall, L"OLD");
    EXPECT_EQ(s.status.app, L"Brindle");
    EXPECT_EQ(s.status.freq, L"14.074");

    applyContactUpdate(f.state, L"DL1ABC", L"ARRL DX", L"NEW");
    EXPECT_EQ(snapshotStatus(f.state).status.mycall, L"NEW");
    applyRadioUpdate(f.state, 1, r, false);
    s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.call, L"DL1ABC");
    EXPECT_EQ(s.status.contestname, L"ARRL DX");
    EXPECT_EQ(s.status.mycall, L"OLD");
}

TEST(StationStatus, EveryWriterMovesTheCounterOnceEvenWithoutChange) {
    FakeStatus f;
    StationStatus r = radioRecord(L"14.074", L"A");
    replaceStatus(f.state, r);
    replaceStatus(f.state, r);
    applyRadioUpdate(f.state, 1, r, false);
    applyRadioUpdate(f.state, 1, r, false);
    applyContactUpdate(f.state, L"X", L"", L"");
    EXPECT_EQ(snapshotStatus(f.state).changeCount, 5u);
    EXPECT_EQ(f.notifications, 5);
}

TEST(StationStatus, ReplaceLeavesRadioTableAlone) {
    FakeStatus f;
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"A", L"DL1ABC"), false);
    StationStatus hrd;
    hrd.freq = L"3.573";
    hrd.app = L"HRD";
    replaceStatus(f.state, hrd);
    EXPECT_EQ(snapshotStatus(f.state).status, hrd);
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"B"), false);
    StatusSnapshot s = snapshotStatus(f.state);
    EXPECT_EQ(s.status.radio, L"A");
    EXPECT_EQ(s.status.radio2, L"B");
    EXPECT_EQ(s.status.call, L"DL1ABC");
}

struct BandCase {
    int64_t hertz;
    const wchar_t* band;
};

// "14000000Hz", "minus1Hz": one name for GoogleTest and ctest alike.
std::string bandCaseName(const BandCase& c) {
    const std::string digits = std::to_string(c.hertz);
    return (digits[0] == '-' ? "minus" + digits.substr(1) : digits) + "Hz";
}

void PrintTo(const BandCase& c, std::ostream* os) { *os << bandCaseName(c); }

class BandPlan : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandPlan, LooksUpTheBand) {
    EXPECT_EQ(bandFromFrequency(GetParam().hertz), GetParam().band);
}

INSTANTIATE_TEST_SUITE_P(
    EdgesAndGaps, BandPlan,
    ::testing::Values(BandCase{14'000'000, L"20m"}, BandCase{14'350'000, L"20m"},
                      BandCase{14'350'001, L"Unknown"}, BandCase{13'999'999, L"Unknown"},
                      BandCase{5'300'000, L"60m"}, BandCase{1'800'000, L"160m"},
                      BandCase{1'799'999, L"Unknown"}, BandCase{29'700'000, L"10m"},
                      BandCase{144'174'000, L"2m"}, BandCase{2'147'483'647, L"Unknown"},
                      BandCase{2'400'000'000LL, L"13cm"}, BandCase{10'250'000'000LL, L"3cm"},
                      BandCase{10'500'000'000LL, L"3cm"}, BandCase{10'500'000'001LL, L"Unknown"},
                      BandCase{0, L"Unknown"}, BandCase{-1, L"Unknown"},
                      BandCase{INT64_MIN, L"Unknown"}, BandCase{INT64_MAX, L"Unknown"}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return bandCaseName(info.param); });

}  // namespace
