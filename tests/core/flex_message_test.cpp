// A FlexRadio's lines, one at a time: the greeting, replies, slice status lines (partial, in any
// order), the frequency in megahertz read to the hertz, and the model of the info reply.
#include "sources/rig/flex/flex_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "status/field_limit.h"

namespace {

using Kind = FlexMessageKind;

// Each row goes through readFlexLine alone, with no client around it, so a line is judged by its
// own text. The sequence is decimal and the code is hexadecimal: R21|0|2|OK... gives sequence 21,
// code 0 and the text after the second bar whole, its own bar included.
TEST(FlexMessage, KindsAndReplies) {
    struct Case {
        std::string line;
        Kind kind;
        uint32_t sequence;
        // Read as up to eight hexadecimal digits in either case and without a prefix: 5000002c
        // gives 0x5000002C, while 0x1 and the nine digits 123456789 do not read.
        uint32_t code;
        std::string text;
    };
    // The rows sit on both sides of each limit. Nine digits of sequence read and ten do not, and
    // the bar after the code may be missing (R9|0) but the code itself may not (R4, R4||).
    const std::vector<Case> cases = {
        {"V1.4.0.0", Kind::kVersion, 0, 0, ""},
        {"H6F1B2C3D", Kind::kHandle, 0, 0, ""},
        {"R1|0|", Kind::kReply, 1, 0, ""},
        {"R21|0|2|OK Slice receiver 2 created", Kind::kReply, 21, 0, "2|OK Slice receiver 2 created"},
        {"R3|500000A3|Invalid subscription object name", Kind::kReply, 3, 0x500000A3u,
         "Invalid subscription object name"},
        {"R7|5000002c|", Kind::kReply, 7, 0x5000002Cu, ""},
        {"R9|0", Kind::kReply, 9, 0, ""},
        {"R999999999|FFFFFFFF|x", Kind::kReply, 999999999u, 0xFFFFFFFFu, "x"},
        // Replies that do not read are no replies: the command stays unanswered.
        {"R|0|", Kind::kOther, 0, 0, ""},
        {"R1000000000|0|", Kind::kOther, 0, 0, ""},
        {"Rx|0|", Kind::kOther, 0, 0, ""},
        {"R4||", Kind::kOther, 0, 0, ""},
        {"R4|123456789|", Kind::kOther, 0, 0, ""},
        {"R4|0x1|", Kind::kOther, 0, 0, ""},
        {"R4", Kind::kOther, 0, 0, ""},
        // Status lines of other objects, messages, and what is no line of the protocol.
        {"S6F1B2C3D|interlock state=TRANSMITTING", Kind::kOther, 0, 0, ""},
        {"S0|transmit rfpower=100", Kind::kOther, 0, 0, ""},
        {"M10000001|Client connected", Kind::kOther, 0, 0, ""},
        {"", Kind::kOther, 0, 0, ""},
        {"hello", Kind::kOther, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const FlexMessage m = readFlexLine(c.line);
        EXPECT_EQ(m.kind, c.kind) << c.line;
        // Sequence, code and text are compared for replies only; the zeros in the other rows just
        // fill the struct.
        if (c.kind != Kind::kReply) continue;
        EXPECT_EQ(m.sequence, c.sequence) << c.line;
        EXPECT_EQ(m.code, c.code) << c.line;
        EXPECT_EQ(std::string(m.text), c.text) << c.line;
    }
}

// What a slice line names: each key only when it is there and reads.
struct Keys {
    // Has no value for absent, because a line without a readable index is no slice line at all.
    int index;
    // -1 is free to mean absent, since a frequency with a sign does not read.
    int64_t hertz;        // -1: absent
    const char* mode;     // null: absent
    // 0 and 1 are both real values here, so absent needs a third one. A value such as 2 or yes
    // counts as absent too, not as true.
    int tx, active, use;  // -1: absent
};

// A status line names only what changed, so the reader has to tell a key that is absent from one
// that is zero. These rows check that difference key by key; merging the lines into a slice is
// left to applyFlexSliceStatus.
TEST(FlexMessage, SliceStatusLines) {
    struct Case {
        std::string line;
        bool slice;
        Keys keys;
    };
    // Object and key names match in any case and may be set apart by several spaces or a tab, but
    // a value keeps the radio's spelling: mode=cw stays cw here, and flexModeText settles the case
    // later. A bad value drops its own key and the line still counts as a slice line, whereas a
    // bad index such as x, -1 or 100 drops the whole line.
    const std::vector<Case> cases = {
        {"S6F1B2C3D|slice 0 in_use=1 sample_rate=24000 RF_frequency=14.074000 client_handle=0x6F1B2C3D "
         "index_letter=A rit_on=0 mode=USB tx=1 active=1",
         true, {0, 14074000, "USB", 1, 1, 1}},
        // Only what changed, in any order.
        {"S0|slice 1 RF_frequency=7.074000", true, {1, 7074000, nullptr, -1, -1, -1}},
        {"S0|slice 1 mode=DIGU active=0", true, {1, -1, "DIGU", -1, 0, -1}},
        {"S0|slice 3 in_use=0", true, {3, -1, nullptr, -1, -1, 0}},
        {"S0|slice 2 tx=0 mode=cw RF_frequency=3.5735", true, {2, 3573500, "cw", 0, -1, -1}},
        {"S0|slice 0", true, {0, -1, nullptr, -1, -1, -1}},
        {"S0|slice 0  RF_frequency=10.1365\t mode=CW", true, {0, 10136500, "CW", -1, -1, -1}},
        {"S0|SLICE 0 rf_frequency=28.0 MODE=AM", true, {0, 28000000, "AM", -1, -1, -1}},
        // Values that do not read are as if the line had not named them.
        {"S0|slice 0 RF_frequency=abc mode= tx=2 active=yes in_use=", true, {0, -1, nullptr, -1, -1, -1}},
        {"S0|slice 0 RF_frequency=-14.0", true, {0, -1, nullptr, -1, -1, -1}},
        {"S0|slice 0 RF_frequency tx", true, {0, -1, nullptr, -1, -1, -1}},
        // Not a slice of any radio.
        {"S0|slice", false, {}},
        {"S0|slice x RF_frequency=14.0", false, {}},
        {"S0|slice 100 RF_frequency=14.0", false, {}},
        {"S0|slice -1 RF_frequency=14.0", false, {}},
        {"S0 slice 0 RF_frequency=14.0", false, {}},
        {"S0|slices 0 RF_frequency=14.0", false, {}},
    };
    for (const Case& c : cases) {
        const FlexMessage m = readFlexLine(c.line);
        // The fields of m.slice mean something only for a slice line, so a wrong kind ends the
        // test here before they are read.
        ASSERT_EQ(m.kind == Kind::kSlice, c.slice) << c.line;
        if (!c.slice) continue;
        const FlexSliceStatus& s = m.slice;
        EXPECT_EQ(s.index, c.keys.index) << c.line;
        // Presence and value fold into one number, so a single comparison catches a wrong
        // frequency, a missing one and one that should not be there.
        EXPECT_EQ(s.hertz.present ? s.hertz.value : -1, c.keys.hertz) << c.line;
        // Presence is checked apart from the text, which is how the row with an empty mode= shows
        // that an empty value counts as absent.
        EXPECT_EQ(s.mode.present, c.keys.mode != nullptr) << c.line;
        // A null pointer cannot be compared as text, so the value is looked at only when the row
        // names one.
        if (c.keys.mode) {
            EXPECT_EQ(s.mode.value, c.keys.mode) << c.line;
        }
        // The cast turns the flag into 0 or 1, which sets it beside the -1 for absent in one int.
        EXPECT_EQ(s.tx.present ? int(s.tx.value) : -1, c.keys.tx) << c.line;
        EXPECT_EQ(s.active.present ? int(s.active.value) : -1, c.keys.active) << c.line;
        EXPECT_EQ(s.inUse.present ? int(s.inUse.value) : -1, c.keys.use) << c.line;
    }
}

// Read from the digits: no binary fraction may turn 14.074 MHz into 14,073,999 Hz.
TEST(FlexMessage, MegahertzToHertzExactly) {
    struct Case {
        const char* text;
        bool reads;
        int64_t hertz;
    };
    // The seventh decimal decides the rounding: 14.0740005 goes up to 14074001, while
    // 14.07400049999 has a 4 there and stays at 14074000. A carry runs through into the whole
    // megahertz, as 9.9999995 gives 10000000. Six digits before the point are accepted and seven
    // are not, and a sign, a space, an exponent or a second point refuses the text. One side of
    // the point may be empty, but not both.
    const Case cases[] = {
        {"14.074000", true, 14074000},
        {"14.074", true, 14074000},
        {"7.074", true, 7074000},
        {"0.137", true, 137000},
        {"1.8405", true, 1840500},
        {"21.0745", true, 21074500},
        {"50.313000", true, 50313000},
        {"144.174", true, 144174000},
        {"10368.100000", true, 10368100000LL},
        {"14", true, 14000000},
        {"14.", true, 14000000},
        {".5", true, 500000},
        {"0", true, 0},
        {"14.0740001", true, 14074000},
        {"14.0740005", true, 14074001},
        {"9.9999995", true, 10000000},
        {"14.07400049999", true, 14074000},
        {"999999.999999", true, 999999999999LL},
        {"", false, 0},
        {".", false, 0},
        {"1000000.0", false, 0},
        {"-7.074", false, 0},
        {"+7.074", false, 0},
        {"7,074", false, 0},
        {"7.07a", false, 0},
        {"1e6", false, 0},
        {"14.074.1", false, 0},
        {" 14.074", false, 0},
        {"nan", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no row expects, so a call that returns true without storing a
        // result fails the comparison below.
        int64_t hertz = -1;
        EXPECT_EQ(flexHertzFromMegahertz(c.text, hertz), c.reads) << c.text;
        // After a refusal the test does not look at hertz, so callers should go by the return
        // value and not by what the variable holds.
        if (c.reads) {
            EXPECT_EQ(hertz, c.hertz) << c.text;
        }
    }
}

// The reply is a list of key=value pairs parted by commas, where quotes may be left out and may
// hold commas themselves. The key must match as a whole and outside quotes: neither model2="x" nor
// name="model=" gives a model.
TEST(FlexMessage, ModelOfTheInfoReply) {
    struct Case {
        std::string message;
        std::wstring model;
    };
    // An empty result stands both for a model that is missing and for one that is empty. A quote
    // that never closes runs to the end of the text, so the name is still kept. The last row is
    // UTF-8: the bytes C3 89 become the one character U+00C9.
    const std::vector<Case> cases = {
        {"model=\"FLEX-6700\",chassis_serial=\"K00000000\",name=\"\",callsign=\"N5AC\",scu=2",
         L"FLEX-6700"},
        {"chassis_serial=\"1234\",name=\"Shack, upstairs\",model=\"FLEX-6600M\",slice=4",
         L"FLEX-6600M"},
        {"callsign=\"QX7KB\", model=FLEX-8400,ip=192.168.1.20", L"FLEX-8400"},
        {"model=\"\"", L""},
        {"model2=\"x\",name=\"model=\"", L""},
        {"", L""},
        {"model=\"FLEX-6400", L"FLEX-6400"},
        {"name=\"Garage", L""},
        {"no pairs at all", L""},
        {"model=\"FL\xC3\x89X\"", L"FL\u00C9X"},
    };
    // The message is printed on failure because the rows have no names.
    for (const Case& c : cases) EXPECT_EQ(flexInfoModel(c.message), c.model) << c.message;
    // However long a name the radio sends, what is kept fits a field.
    EXPECT_EQ(flexInfoModel("model=\"" + std::string(5000, 'M') + "\"").size(), kFieldUnitLimit);
}

// The text has eight digits in upper case, padded with zeros, so a code reads the same however the
// radio wrote it: a reply with 5000002c would be shown as 5000002C. The client puts this form into
// its reason when a subscription is refused.
TEST(FlexMessage, CodeText) {
    EXPECT_EQ(flexCodeText(0), "00000000");
    EXPECT_EQ(flexCodeText(0x500000A3u), "500000A3");
    EXPECT_EQ(flexCodeText(0xFFFFFFFFu), "FFFFFFFF");
}

}  // namespace
