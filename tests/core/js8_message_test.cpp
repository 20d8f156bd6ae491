/*
 * Checks how readJs8Message turns one JSON datagram into a type, optional numbers and texts. Two
 * kinds of trouble are kept apart: a datagram that is cut short, is not JSON or has no text as its
 * type is refused whole, while a missing or wrongly typed param only leaves its own field unset.
 * An unknown type is still a valid message, read as kOther with its params.
 */
#include "sources/js8call/js8_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "status/field_limit.h"

namespace {

// Datagrams JS8Call 2.2.0 sent (tests/fixtures/js8call-2.2.0/ has them as files, and says how).
const char kStationStatus[] =
    R"({"params":{"DIAL":7078000,"FREQ":7079500,"OFFSET":1500,"SELECTED":"","SPEED":1,"_ID":"298208768952"},"type":"STATION.STATUS","value":""})";
// FREQ is DIAL plus OFFSET, 7078000 + 1500. The row for this datagram expects the dial, so mixing
// the two up would show. _ID is a number here and a string in the status above.
const char kRigFreq[] =
    R"({"params":{"BAND":"40m","DIAL":7078000,"FREQ":7079500,"OFFSET":1500,"_ID":-1},"type":"RIG.FREQ","value":""})";
const char kPing[] =
    R"({"params":{"NAME":"JS8Call","UTC":1797507968545,"VERSION":"2.2.1-devel","_ID":"298208768545"},"type":"PING","value":""})";
// Several keys here resemble wanted ones. The call must come from CALL and not STATION.CALL, FREQ
// must not pass for a dial, and the band inside the value text is not taken.
const char kLogQso[] =
    R"({"params":{"CALL":"QX7AB","COMMENTS":"","EXTRA":{},"FREQ":14079500,"GRID":"","MODE":"MFSK","NAME":"","RPT.RECV":"","RPT.SENT":"","STATION.CALL":"QX7KB","STATION.GRID":"JO62","STATION.OP":"QX7KB","SUBMODE":"JS8","UTC.OFF":1797508054578,"UTC.ON":1797508054578,"_ID":-1},"type":"LOG.QSO","value":"<call:5>QX7AB <gridsquare:0> <mode:4>MFSK <submode:3>JS8 <rst_sent:0> <rst_rcvd:0> <qso_date:8>20261217 <time_on:6>114734 <qso_date_off:8>20261217 <time_off:6>114734 <band:3>20m <freq:9>14.079500 <station_callsign:5>QX7KB <my_gridsquare:4>JO62 <operator:5>QX7KB"})";

// When read is false, nothing else in the row is compared. Likewise dial and offset are mere
// filler where their has flag is false.
struct Expected {
    bool read;
    Js8Type type;
    bool hasDial;
    int64_t dial;
    bool hasOffset;
    int64_t offset;
    const wchar_t* band;
    const wchar_t* call;
    const wchar_t* name;
    const wchar_t* version;
};

struct Case {
    const char* label;
    std::string datagram;
    Expected expected;
};

// Numbers are read as whole hertz: 7078000.9 gives 7078000, and a number past 64 bits gives
// INT64_MAX. One with an exponent counts as missing, since reading 7.078e6 up to its point would
// give a dial of 7. In the cut-short row sizeof counts the closing NUL, so minus 3 drops the final
// quote and brace; the type was already complete by then, yet the datagram is refused.
const Case kCases[] = {
    {"station status", kStationStatus,
     {true, Js8Type::kStationStatus, true, 7078000, true, 1500, L"", L"", L"", L""}},
    {"rig freq", kRigFreq, {true, Js8Type::kRigFreq, true, 7078000, true, 1500, L"40m", L"", L"", L""}},
    {"ping", kPing, {true, Js8Type::kPing, false, 0, false, 0, L"", L"", L"JS8Call", L"2.2.1-devel"}},
    {"log qso", kLogQso, {true, Js8Type::kLogQso, false, 0, false, 0, L"", L"QX7AB", L"", L""}},
    {"dial 0 at start", R"({"params":{"DIAL":0,"FREQ":1500,"OFFSET":1500},"type":"RIG.FREQ"})",
     {true, Js8Type::kRigFreq, true, 0, true, 1500, L"", L"", L"", L""}},
    {"a type it does not use", R"({"params":{"DIAL":7078000},"type":"RX.ACTIVITY","value":"HI"})",
     {true, Js8Type::kOther, true, 7078000, false, 0, L"", L"", L"", L""}},
    {"a type is matched exactly", R"({"type":"rig.freq","params":{"DIAL":7078000}})",
     {true, Js8Type::kOther, true, 7078000, false, 0, L"", L"", L"", L""}},
    {"status text without params", R"({"params":{"_ID":1},"type":"STATION.STATUS","value":"Groovy"})",
     {true, Js8Type::kStationStatus, false, 0, false, 0, L"", L"", L"", L""}},
    {"a fraction is cut to whole hertz", R"({"type":"RIG.FREQ","params":{"DIAL":7078000.9}})",
     {true, Js8Type::kRigFreq, true, 7078000, false, 0, L"", L"", L"", L""}},
    {"an exponent is not taken", R"({"type":"RIG.FREQ","params":{"DIAL":7.078e6}})",
     {true, Js8Type::kRigFreq, false, 0, false, 0, L"", L"", L"", L""}},
    {"negative numbers are read as sent",
     R"({"type":"RIG.FREQ","params":{"DIAL":-7078000,"OFFSET":-1}})",
     {true, Js8Type::kRigFreq, true, -7078000, true, -1, L"", L"", L"", L""}},
    {"a dial past 64 bits is the largest",
     R"({"type":"RIG.FREQ","params":{"DIAL":123456789012345678901234567890}})",
     {true, Js8Type::kRigFreq, true, INT64_MAX, false, 0, L"", L"", L"", L""}},
    {"wrong types read as missing",
     R"({"type":"RIG.FREQ","params":{"DIAL":"7078000","OFFSET":[1],"BAND":40,"CALL":null,"NAME":{},"VERSION":true}})",
     {true, Js8Type::kRigFreq, false, 0, false, 0, L"", L"", L"", L""}},
    {"text decoded", R"({"type":"PING","params":{"NAME":"JS8Call \u00fc","VERSION":"2.\u0032"}})",
     {true, Js8Type::kPing, false, 0, false, 0, L"", L"", L"JS8Call \u00fc", L"2.2"}},
    // No message at all.
    {"a type that is no string", R"({"type":1,"params":{"DIAL":7078000}})",
     {false, Js8Type::kOther, false, 0, false, 0, L"", L"", L"", L""}},
    {"no type", R"({"params":{"DIAL":7078000}})",
     {false, Js8Type::kOther, false, 0, false, 0, L"", L"", L"", L""}},
    {"cut short", std::string(kRigFreq, sizeof kRigFreq - 3),
     {false, Js8Type::kOther, false, 0, false, 0, L"", L"", L"", L""}},
    {"a logger's datagram", "<RadioInfo><Freq>2107400</Freq></RadioInfo>",
     {false, Js8Type::kOther, false, 0, false, 0, L"", L"", L"", L""}},
};

TEST(Js8Message, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        Js8Message m;
        // Most rows carry no BAND and expect an empty one, so this text would show up if a read
        // kept old contents.
        m.band = L"left from before";
        // A wrong result here ends the whole test, because the fields below would mean nothing;
        // the later rows are then not run.
        ASSERT_EQ(readJs8Message(c.datagram, m), c.expected.read);
        if (!c.expected.read) continue;
        EXPECT_EQ(m.type, c.expected.type);
        EXPECT_EQ(m.dial.has, c.expected.hasDial);
        // The flag is compared first and on its own: a dial of 0 that was sent differs from no
        // dial, though both may hold 0.
        if (c.expected.hasDial) {
            EXPECT_EQ(m.dial.value, c.expected.dial);
        }
        EXPECT_EQ(m.offset.has, c.expected.hasOffset);
        if (c.expected.hasOffset) {
            EXPECT_EQ(m.offset.value, c.expected.offset);
        }
        EXPECT_EQ(m.band, c.expected.band);
        EXPECT_EQ(m.call, c.expected.call);
        EXPECT_EQ(m.name, c.expected.name);
        EXPECT_EQ(m.version, c.expected.version);
    }
}

// A text param keeps no more than a field holds, whatever the datagram says.
TEST(Js8Message, TextsAreCutToTheFieldLimit) {
    // Has to stay longer than kFieldUnitLimit, or nothing would be cut and the expected length
    // would be wrong.
    const std::string call(3000, 'Q');
    Js8Message m;
    ASSERT_TRUE(readJs8Message(R"({"type":"LOG.QSO","params":{"CALL":")" + call + "\"}}", m));
    EXPECT_EQ(m.call, std::wstring(kFieldUnitLimit, L'Q'));
}

}  // namespace
