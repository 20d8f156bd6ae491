/*
 * Checks how a shared station status is put together from per-radio updates, logged contacts and
 * rig control readings, and also the length limit for text fields and the lookup from frequency to
 * band. The status tests share one pattern: FakeStatus gives a StatusStore a clock moved by hand
 * and a notification counter, updates go in through the apply and replace functions, and
 * copyStatus returns the live record with its change counter. Radio updates fill a table keyed by
 * radio number, and its two lowest numbers supply the main and second fields of the live record.
 * Larger sets of cases run as parameterized suites. Every status test builds its own FakeStatus,
 * so nothing carries over from one test to the next.
 */
#include "status/station_status.h"
#include "status/band_plan.h"
#include "tests/support/status_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "status/field_limit.h"

namespace {

// Both callbacks capture this, so an instance has to stay where it was constructed: a copy would
// hold callbacks that still read and count in the original.
struct FakeStatus {
    StatusStore state;
    // Nanoseconds, as the factor 1e9 in advanceSeconds shows. Time moves only when a test changes
    // this value, so ages are exact and no test has to wait.
    int64_t now = 1'000'000'000'000LL;
    int notifications = 0;
    FakeStatus() {
        state.clock = [this] { return now; };
        state.onChanged = [this] { ++notifications; };
    }
    void advanceSeconds(double s) { now += static_cast<int64_t>(s * 1e9); }
};

// The band is always 20m, whatever freq says. A record for 7.030 therefore still carries 20m,
// which shows in the tests that band fields are copied from the update and not worked out from the
// frequency.
StationRecord radioRecord(const wchar_t* freq, const wchar_t* radio, const wchar_t* call = L"") {
    StationRecord r;
    r.freq = freq;
    r.band = L"20m";
    r.mode = L"CW";
    r.radio = radio;
    r.op_status = L"Is calling";
    r.call = call;
    r.app = L"N1MM";
    return r;
}

TEST(StationRecord, SnapshotBeforeAnyUpdateIsDefault) {
    FakeStatus f;
    StatusCopy snap = copyStatus(f.state);
    EXPECT_EQ(snap.changeCount, 0u);
    EXPECT_EQ(snap.record, StationRecord());
    EXPECT_EQ(snap.record.radios, 1);
}

// The lower radio number goes to the main fields and the higher one to the fields ending in 2. Two
// updates give a change count of 2 and two notifications.
TEST(StationRecord, TwoRadiosMergeIntoMainAndSecondFields) {
    FakeStatus f;
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"IC-7300"), false);
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"K3"), false);
    StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record.freq, L"14.074");
    EXPECT_EQ(s.record.radio, L"IC-7300");
    EXPECT_EQ(s.record.freq2, L"7.030");
    EXPECT_EQ(s.record.radio2, L"K3");
    EXPECT_EQ(s.record.band2, L"20m");
    EXPECT_EQ(s.record.mode2, L"CW");
    EXPECT_EQ(s.record.op_status2, L"Is calling");
    EXPECT_EQ(s.record.radios, 2);
    EXPECT_EQ(s.changeCount, 2u);
    EXPECT_EQ(f.notifications, 2);
}

// Radio number 2 is not tied to the second fields. The lowest number heard takes the main ones, so
// a lone radio 2 leaves freq2 empty and radios at 1.
TEST(StationRecord, RadioTwoAloneFillsMainFields) {
    FakeStatus f;
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"K3"), false);
    StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record.freq, L"7.030");
    EXPECT_EQ(s.record.radio, L"K3");
    EXPECT_EQ(s.record.radios, 1);
    EXPECT_TRUE(s.record.freq2.empty());
}

// The updates arrive in the order 7, 3, 1, so the result has to come from sorting by number and
// not from arrival. The table keeps all three radios, while the live record shows R1 and R3 and
// its radios field stops at 2.
TEST(StationRecord, RadiosOneThreeSevenShowTheTwoLowest) {
    FakeStatus f;
    applyRadioUpdate(f.state, 7, radioRecord(L"50.313", L"R7"), false);
    applyRadioUpdate(f.state, 3, radioRecord(L"21.025", L"R3"), false);
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"R1"), false);
    StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record.radio, L"R1");
    EXPECT_EQ(s.record.radio2, L"R3");
    EXPECT_EQ(s.record.radios, 2);
    EXPECT_EQ(heardRadioNumbers(f.state), (std::vector<int32_t>{1, 3, 7}));
}

struct StaleCase {
    const char* name;
    double gapSeconds;
    // Serves both as the radios value of the live record and as the size of the table. The two
    // agree here because at most two radios are heard.
    int expectedRadios;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it, messages would show the raw bytes of the parameter.
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class StaleRadio : public ::testing::TestWithParam<StaleCase> {};

// Radio 2 is heard first, then the clock moves by the gap, then radio 1 arrives. It is this second
// update that drops radio 2 if it has been silent too long.
TEST_P(StaleRadio, SilentRadioIsDroppedOnlyPastNinetySeconds) {
    FakeStatus f;
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"K3"), false);
    f.now += static_cast<int64_t>(GetParam().gapSeconds * 1e9);
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"IC-7300"), false);
    StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record.radios, GetParam().expectedRadios);
    EXPECT_EQ(s.record.radio2.empty(), GetParam().expectedRadios == 1);
    EXPECT_EQ(heardRadioNumbers(f.state).size(), static_cast<size_t>(GetParam().expectedRadios));
}

// The limit itself still counts as fresh: at 90 s both radios remain, and one nanosecond more
// leaves only radio 1.
INSTANTIATE_TEST_SUITE_P(
    Ages, StaleRadio,
    ::testing::Values(StaleCase{"10s", 10, 2}, StaleCase{"90s", 90, 2},
                      StaleCase{"just_past_90s", 90.000000001, 1}, StaleCase{"600s", 600, 1}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// One radio datagram: how long after the one before it arrives, and from which radio.
struct Heard {
    double afterSeconds;
    int32_t number;
};

// Both ends are included, and the gap comes before every datagram, the first one too. With a gap
// of 0 all of them share one clock reading.
std::vector<Heard> radiosInTurn(int32_t first, int32_t last, double gapSeconds = 1) {
    std::vector<Heard> heard;
    for (int32_t n = first; n <= last; ++n) heard.push_back({gapSeconds, n});
    return heard;
}

// Lets the case tables join sequences inline. The left side is taken by value, so it can be
// extended and returned without touching the caller's vector. A bare braced list cannot be an
// operand, which is why the cases spell out the vector type.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int32_t> numbersFrom(int32_t first, int32_t last) {
    std::vector<int32_t> numbers;
    for (int32_t n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

// Radios 1 and 2 every ten datagrams among a hundred new ones, a second apart.
std::vector<Heard> sprayAroundOneAndTwo() {
    std::vector<Heard> heard = {{1, 1}, {1, 2}};
    for (int32_t n = 1000; n < 1100; ++n) {
        heard.push_back({1, n});
        // True for 1009, 1019 and so on up to 1099. Radios 1 and 2 are then heard again at the
        // same clock reading as the new radio. Only ten new radios come between two such rounds,
        // too few to make 1 or 2 the oldest of sixteen. At the end the table holds 1, 2 and the
        // fourteen newest, 1086 to 1099.
        if (n % 10 == 9) heard = heard + std::vector<Heard>{{0, 1}, {0, 2}};
    }
    return heard;
}

struct TableCase {
    const char* name;
    std::vector<Heard> heard;
    std::vector<int32_t> numbers;  // the table afterwards, lowest first
    std::wstring radio;            // the live record's radio and radio2 ("" for none)
    std::wstring radio2;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class RadioTable : public ::testing::TestWithParam<TableCase> {};

// Plays the datagrams in order, moving the clock before each update so that the update is stamped
// with its own arrival time.
TEST_P(RadioTable, HoldsSixteenAndReplacesTheRadioHeardLongestAgo) {
    const TableCase& c = GetParam();
    FakeStatus f;
    for (const Heard& h : c.heard) {
        f.advanceSeconds(h.afterSeconds);
        const std::wstring name = L"R" + std::to_wstring(h.number);
        applyRadioUpdate(f.state, h.number, radioRecord(L"14.074", name.c_str()), false);
        // Checked after every datagram, because a table that grew too large for a moment and
        // shrank again would pass a check made only at the end.
        ASSERT_LE(heardRadioNumbers(f.state).size(), kMaxRadios);
    }
    EXPECT_EQ(heardRadioNumbers(f.state), c.numbers);
    const StationRecord live = copyStatus(f.state).record;
    EXPECT_EQ(live.radio, c.radio);
    EXPECT_EQ(live.radio2, c.radio2);
    // An empty radio2 in the case stands for a single radio. This presumes that each case hears at
    // least one datagram.
    EXPECT_EQ(live.radios, c.radio2.empty() ? 1 : 2);
}

// The last case in numbers: radios 1 and 2 are heard at 0 s, radios 3 to 16 at 60 s, which fills
// the table, and radio 20 at 91 s. Radios 1 and 2 are then 91 s old and both go, while 3 to 16 are
// only 31 s old and stay, so fifteen radios remain. In NewRadiosReplaceInTurn, forty radios leave
// the newest sixteen, 25 to 40.
INSTANTIATE_TEST_SUITE_P(
    Table, RadioTable,
    ::testing::Values(
        TableCase{"SixteenFit", radiosInTurn(1, 16), numbersFrom(1, 16), L"R1", L"R2"},
        TableCase{"SeventeenthReplacesTheFirst", radiosInTurn(1, 17), numbersFrom(2, 17), L"R2", L"R3"},
        TableCase{"NewRadiosReplaceInTurn", radiosInTurn(1, 40), numbersFrom(25, 40), L"R25", L"R26"},
        // Radio 1 heard again is the newest; radio 2 is now the one heard longest ago.
        TableCase{"HeardAgainStays", radiosInTurn(1, 16) + radiosInTurn(1, 1) + radiosInTurn(17, 17),
                  std::vector<int32_t>{1} + numbersFrom(3, 17), L"R1", L"R3"},
        // Readings of a clock that has not moved: the order of hearing decides.
        TableCase{"SameClockReading", radiosInTurn(1, 17, 0), numbersFrom(2, 17), L"R2", L"R3"},
        TableCase{"OneAndTwoStillComposeAmongASpray", sprayAroundOneAndTwo(),
                  std::vector<int32_t>{1, 2} + numbersFrom(1086, 1099), L"R1", L"R2"},
        // Past the 90 s rule every earlier radio goes, not only the one a new radio replaces.
        TableCase{"StaleRadiosAllGo", radiosInTurn(1, 16) + std::vector<Heard>{{91, 17}},
                  std::vector<int32_t>{17}, L"R17", L""},
        // A full table where two radios are past it: both go, though one place was needed.
        TableCase{"StaleRadiosGoWithAFullTable",
                  radiosInTurn(1, 2, 0) + std::vector<Heard>{{60, 3}} + radiosInTurn(4, 16, 0) +
                      std::vector<Heard>{{31, 20}},
                  numbersFrom(3, 16) + std::vector<int32_t>{20}, L"R3", L"R4"}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// The 500 s gap is far past the 90 s limit, yet the update renews the entry of radio 1, so its new
// frequency shows instead of an empty record.
TEST(StationRecord, RadioJustStoredIsNeverDropped) {
    FakeStatus f;
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"A"), false);
    f.advanceSeconds(500);
    applyRadioUpdate(f.state, 1, radioRecord(L"14.075", L"A"), false);
    EXPECT_EQ(copyStatus(f.state).record.freq, L"14.075");
}

TEST(StationRecord, CallAndContestCarryOverBetweenRadioUpdates) {
    FakeStatus f;
    StationRecord first = radioRecord(L"14.074", L"A", L"DL1ABC");
    first.contestname = L"CQ WW DX";
    // The last argument says whether the update had a contest element. With true, contestname is
    // taken even when empty; with false, the earlier contest stays. An empty call has no such flag
    // and leaves the old call in place.
    applyRadioUpdate(f.state, 1, first, true);
    // No call and no contest element: both are kept.
    applyRadioUpdate(f.state, 1, radioRecord(L"14.075", L"A"), false);
    StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record.call, L"DL1ABC");
    EXPECT_EQ(s.record.contestname, L"CQ WW DX");
    // An empty contest element empties it; a new call replaces the old one.
    applyRadioUpdate(f.state, 1, radioRecord(L"14.076", L"A", L"OK1XYZ"), true);
    s = copyStatus(f.state);
    EXPECT_EQ(s.record.call, L"OK1XYZ");
    EXPECT_EQ(s.record.contestname, L"");
}

TEST(StationRecord, ContactAsFirstUpdate) {
    FakeStatus f;
    applyContactUpdate(f.state, L"DL1ABC", L"CQ WW DX", L"QX7KB");
    StatusCopy s = copyStatus(f.state);
    StationRecord expected;
    expected.call = L"DL1ABC";
    expected.contestname = L"CQ WW DX";
    expected.mycall = L"QX7KB";
    // The contact passes no program name. With none stored yet, app becomes N1MM.
    expected.app = L"N1MM";
    // Comparing whole records also catches a write to a field that a contact should leave alone,
    // such as freq or radios.
    EXPECT_EQ(s.record, expected);
    EXPECT_EQ(s.changeCount, 1u);
    EXPECT_EQ(f.notifications, 1);
}

// An empty mycall in a contact leaves the stored one, and an app that is already set is not
// overwritten with N1MM.
TEST(StationRecord, ContactKeepsOtherFieldsAndCarriesIntoNextRadioUpdate) {
    FakeStatus f;
    StationRecord r = radioRecord(L"14.074", L"A");
    r.mycall = L"OLD";
    r.app = L"Brindle";
    applyRadioUpdate(f.state, 1, r, false);
    applyContactUpdate(f.state, L"", L"", L"");
    StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record.call, L"");
    EXPECT_EQ(s.record.mycall, L"OLD");
    EXPECT_EQ(s.record.app, L"Brindle");
    EXPECT_EQ(s.record.freq, L"14.074");

    applyContactUpdate(f.state, L"DL1ABC", L"ARRL DX", L"NEW");
    EXPECT_EQ(copyStatus(f.state).record.mycall, L"NEW");
    applyRadioUpdate(f.state, 1, r, false);
    s = copyStatus(f.state);
    EXPECT_EQ(s.record.call, L"DL1ABC");
    EXPECT_EQ(s.record.contestname, L"ARRL DX");
    // The radio update brings its own mycall, so OLD replaces the NEW set by the contact. Call and
    // contest were empty in that update and are kept from the contact.
    EXPECT_EQ(s.record.mycall, L"OLD");
}

// Two replacements, two radio updates and one contact make five, although some of them repeat the
// same data. The counter therefore counts writes, not differences.
TEST(StationRecord, EveryWriterMovesTheCounterOnceEvenWithoutChange) {
    FakeStatus f;
    StationRecord r = radioRecord(L"14.074", L"A");
    replaceStatus(f.state, r);
    replaceStatus(f.state, r);
    applyRadioUpdate(f.state, 1, r, false);
    applyRadioUpdate(f.state, 1, r, false);
    applyContactUpdate(f.state, L"X", L"", L"");
    EXPECT_EQ(copyStatus(f.state).changeCount, 5u);
    EXPECT_EQ(f.notifications, 5);
}

// A replacement changes the live record but not the radios stored behind it. The next radio update
// builds the record from the table again, so radio 1 returns beside radio 2, and its call DL1ABC
// comes back although the replacement had none.
TEST(StationRecord, ReplaceLeavesRadioTableAlone) {
    FakeStatus f;
    applyRadioUpdate(f.state, 1, radioRecord(L"14.074", L"A", L"DL1ABC"), false);
    StationRecord hrd;
    hrd.freq = L"3.573";
    hrd.app = L"HRD";
    replaceStatus(f.state, hrd);
    EXPECT_EQ(copyStatus(f.state).record, hrd);
    applyRadioUpdate(f.state, 2, radioRecord(L"7.030", L"B"), false);
    StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record.radio, L"A");
    EXPECT_EQ(s.record.radio2, L"B");
    EXPECT_EQ(s.record.call, L"DL1ABC");
}

// Units of a field: so many letters, then the tail.
struct CutCase {
    const char* name;
    size_t letters;
    std::wstring tail;
    // Expected length after the cut, in wchar_t units and not in characters, so a surrogate pair
    // counts as two.
    size_t kept;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class FieldCut : public ::testing::TestWithParam<CutCase> {};

// Tests the computed length and the cut in place against the same expected number, so the two
// functions cannot drift apart.
TEST_P(FieldCut, KeepsAtMost1024UnitsAndNeverHalfAPair) {
    const CutCase& c = GetParam();
    std::wstring text(c.letters, L'a');
    text += c.tail;
    EXPECT_EQ(fieldCutLength(text), c.kept);
    std::wstring cut = text;
    cutToFieldLimit(cut);
    EXPECT_EQ(cut, text.substr(0, c.kept));
}

// Built from two separate units, so that the string holds a surrogate pair even where wchar_t is
// 32 bits wide and a literal would give a single unit.
const std::wstring kPair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDCFB)};  // U+1F4FB
const std::wstring kHigh(1, static_cast<wchar_t>(0xD83D));
const std::wstring kLow(1, static_cast<wchar_t>(0xDCFB));

INSTANTIATE_TEST_SUITE_P(
    Table, FieldCut,
    ::testing::Values(CutCase{"Empty", 0, L"", 0}, CutCase{"Units1023", 1023, L"", 1023},
                      CutCase{"Units1024", 1024, L"", 1024}, CutCase{"Units1025", 1025, L"", 1024},
                      CutCase{"Units30000", 30000, L"", 1024},
                      // The pair would straddle the limit: it goes whole.
                      CutCase{"PairStraddles1024", 1023, kPair + L"b", 1023},
                      CutCase{"PairStraddlesAtTheEnd", 1023, kPair, 1023},
                      CutCase{"PairEndsAt1024", 1022, kPair + L"b", 1024},
                      CutCase{"PairBehind1024", 1024, kPair, 1024},
                      CutCase{"PairsThroughout", 0, [] {
                                  // 600 pairs are 1200 units. The limit falls exactly between
                                  // pairs 512 and 513, so all 1024 units can be kept.
                                  std::wstring pairs;
                                  for (int i = 0; i < 600; ++i) pairs += kPair;
                                  return pairs;
                              }(), 1024},
                      CutCase{"PairsOffByOne", 1, [] {
                                  // The single letter in front shifts every pair by one. 511 pairs
                                  // end at unit 1023, and the next pair would cross the limit, so
                                  // the cut falls one unit short of it.
                                  std::wstring pairs;
                                  for (int i = 0; i < 600; ++i) pairs += kPair;
                                  return pairs;
                              }(), 1023},
                      // A lone half was there before; the cut neither mends nor removes it.
                      CutCase{"LoneHighAt1023", 1023, kHigh + L"b", 1024},
                      CutCase{"LoneHighBeforeAPair", 1023, kHigh + kPair, 1024},
                      CutCase{"LowThenHighAcross", 1023, kLow + kHigh, 1024}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

struct BandCase {
    // 64 bits are needed because the microwave bands lie above the 32-bit range: 2.4 GHz is
    // already more than 2,147,483,647.
    int64_t hertz;
    const wchar_t* band;
};

// "14000000Hz", "minus1Hz": one name for GoogleTest and ctest alike.
std::string bandCaseName(const BandCase& c) {
    const std::string digits = std::to_string(c.hertz);
    // GoogleTest allows no minus sign in a test name. Working on the digits as text also handles
    // INT64_MIN, whose value cannot be negated in 64 bits.
    return (digits[0] == '-' ? "minus" + digits.substr(1) : digits) + "Hz";
}

void PrintTo(const BandCase& c, std::ostream* os) { *os << bandCaseName(c); }

class BandPlan : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandPlan, LooksUpTheBand) {
    EXPECT_EQ(bandFromFrequency(GetParam().hertz), GetParam().band);
}

// Both edges belong to the band: 14,000,000 and 14,350,000 Hz give 20m, and one hertz outside
// either edge gives Unknown. Zero, negative and extreme values give Unknown as well.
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

// What one HRD poll knows.
StationRecord rigRecord(const wchar_t* freq, const wchar_t* mycall = L"", const wchar_t* opcall = L"") {
    StationRecord r;
    r.freq = freq;
    // An empty frequency goes with an empty band, so the record stands for a poll that returned no
    // frequency. The pointer is read here and must not be null.
    r.band = *freq ? L"40m" : L"";
    r.mode = L"LSB";
    r.radio = L"FT-991";
    r.app = L"HRD";
    r.mycall = mycall;
    r.opcall = opcall;
    return r;
}

struct RigCase {
    const char* name;
    // May be empty, in which case the rig update meets an untouched store.
    std::function<void(StatusStore&)> before;  // what the logger (or a poll) did earlier
    StationRecord rig;
    std::function<void(StationRecord&)> expect;  // the expected live record, built up from empty
};

void PrintTo(const RigCase& c, std::ostream* os) { *os << c.name; }

// Spells out the expected values separately from rigRecord. The two calls are left out because a
// rig record with empty calls must not change the stored ones; cases that expect a call set it
// themselves.
void rigFields(StationRecord& s, const wchar_t* freq = L"7.074") {
    s.freq = freq;
    s.band = *freq ? L"40m" : L"";
    s.mode = L"LSB";
    s.radio = L"FT-991";
    s.app = L"HRD";
}

class RigUpdate : public ::testing::TestWithParam<RigCase> {};

TEST_P(RigUpdate, WritesOnlyWhatRigControlKnows) {
    FakeStatus f;
    if (GetParam().before) GetParam().before(f.state);
    // Taken after the earlier updates, so that only the rig update is counted. It is read straight
    // from the store, so no snapshot is made between those updates and the rig update.
    const uint64_t count = f.state.statusChangeCount;
    const int notifications = f.notifications;
    applyRigUpdate(f.state, GetParam().rig);
    // Starts from a default record, so any field that the case does not name has to keep its
    // default value.
    StationRecord expected;
    GetParam().expect(expected);
    const StatusCopy s = copyStatus(f.state);
    EXPECT_EQ(s.record, expected);
    EXPECT_EQ(s.changeCount, count + 1);
    EXPECT_EQ(f.notifications, notifications + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RigUpdate,
    ::testing::Values(
        RigCase{"on_an_empty_status", nullptr, rigRecord(L"7.074"),
                [](StationRecord& s) { rigFields(s); }},
        RigCase{"keeps_the_loggers_call_and_contest",
                [](StatusStore& st) { applyContactUpdate(st, L"DL1ABC", L"ARRL DX", L"QX7KB"); },
                rigRecord(L"7.074"),
                [](StationRecord& s) {
                    rigFields(s);
                    s.call = L"DL1ABC";
                    s.contestname = L"ARRL DX";
                    s.mycall = L"QX7KB";
                }},
        RigCase{"page_calls_replace_the_loggers",
                [](StatusStore& st) { applyContactUpdate(st, L"DL1ABC", L"", L"QX7KB"); },
                rigRecord(L"7.074", L"QX7PG", L"QX7OP"),
                [](StationRecord& s) {
                    rigFields(s);
                    s.call = L"DL1ABC";
                    s.mycall = L"QX7PG";
                    s.opcall = L"QX7OP";
                }},
        RigCase{"empty_frequency_is_written_too",
                [](StatusStore& st) {
                    // Sets up both kinds of empty value. The later rig record has an empty
                    // frequency, which clears freq and band, and an empty mycall, which leaves
                    // QX7PG from this poll in place.
                    applyRigUpdate(st, rigRecord(L"7.074", L"QX7PG"));
                    applyContactUpdate(st, L"W1AW", L"CQ WW", L"");
                },
                rigRecord(L""),
                [](StationRecord& s) {
                    rigFields(s, L"");
                    s.mycall = L"QX7PG";
                    s.call = L"W1AW";
                    s.contestname = L"CQ WW";
                }},
        RigCase{"pending_radio_table_is_composed_first",
                [](StatusStore& st) {
                    // Two radio updates come right before the rig update, with no snapshot between
                    // them. The rig then replaces the main frequency, band, mode, radio and app,
                    // while the call, the status text and everything about radio 2 must still
                    // arrive from the table.
                    applyRadioUpdate(st, 1, radioRecord(L"14.074", L"IC-7300", L"OK1XYZ"), false);
                    applyRadioUpdate(st, 2, radioRecord(L"3.573", L"K3"), false);
                },
                rigRecord(L"7.074"),
                [](StationRecord& s) {
                    rigFields(s);
                    s.op_status = L"Is calling";
                    s.call = L"OK1XYZ";
                    s.radios = 2;
                    s.freq2 = L"3.573";
                    s.band2 = L"20m";
                    s.mode2 = L"CW";
                    s.radio2 = L"K3";
                    s.op_status2 = L"Is calling";
                }}),
    [](const ::testing::TestParamInfo<RigCase>& info) { return std::string(info.param.name); });

}  // namespace
