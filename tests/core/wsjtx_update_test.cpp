/*
 * Checks how a decoded WSJT-X message turns into an update of optional texts, where an unset text
 * leaves the station record alone and an empty one overwrites it. Datagrams, built by the stream
 * helpers or read from recorded files, pass through updateOf, which decodes and converts them, and
 * expectUpdate compares the result field by field. One test goes a step further and applies
 * several updates in a row to the same record, so its expectations build on each other.
 */
#include "sources/wsjtx/wsjtx_update.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/qt_stream.h"

namespace {

using Text = std::optional<std::wstring>;
// Not the same as L"": kUnset expects that the message says nothing of the field, L"" that it
// writes an empty text.
const Text kUnset;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// decode the conversion still runs, and the test is already marked as failed.
WsjtxUpdate updateOf(const std::string& bytes) {
    WsjtxMessage m;
    EXPECT_TRUE(decodeWsjtxMessage(bytes.data(), bytes.size(), m));
    return wsjtxUpdateFor(m);
}

// The tables fill this by position, so a new or moved member shifts the meaning of every row. An
// empty {} expects all fields unset.
struct Expected {
    Text freq, band, mode, mycall, locator, call, op_status, app, radio, statusLine;
};

// Each check goes on after a failure, so one run shows all wrong fields of a row, labelled with
// its name.
void expectUpdate(const WsjtxUpdate& u, const Expected& e, const std::string& name) {
    EXPECT_EQ(u.freq, e.freq) << name;
    EXPECT_EQ(u.band, e.band) << name;
    EXPECT_EQ(u.mode, e.mode) << name;
    EXPECT_EQ(u.mycall, e.mycall) << name;
    EXPECT_EQ(u.locator, e.locator) << name;
    EXPECT_EQ(u.call, e.call) << name;
    EXPECT_EQ(u.op_status, e.op_status) << name;
    EXPECT_EQ(u.app, e.app) << name;
    EXPECT_EQ(u.radio, e.radio) << name;
    EXPECT_EQ(u.statusLine, e.statusLine) << name;
}

TEST(WsjtxUpdate, Status) {
    struct Case {
        std::string name;
        StatusFields fields;
        // How many Status fields the datagram holds before it ends. A field's index used as the
        // count drops that field and those after it; index + 1 keeps it as the last.
        size_t fieldCount;
        std::string id;
        Expected expected;
    };
    // Returns a default Status with one change made, so a row shows only what differs from plain
    // receiving on 20m.
    auto with = [](auto change) {
        StatusFields f;
        change(f);
        return f;
    };
    // The dial frequency is in hertz and shown in MHz with three decimals, cut and not rounded.
    // The largest unsigned value is first limited to the signed maximum, 9223372036854775807,
    // which gives 9223372036854.775. Outside the known bands the frequency is still written, with
    // the band "Unknown".
    const std::vector<Case> cases = {
        {"receiving on 20m", StatusFields{}, kStatusFieldCount, "WSJT-X",
         {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset}},
        {"dial 0 leaves freq and band", with([](StatusFields& f) { f.dialFrequency = 0; }), kStatusFieldCount,
         "WSJT-X", {kUnset, kUnset, L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset}},
        {"outside every band", with([](StatusFields& f) { f.dialFrequency = 13'000'000; }), kStatusFieldCount,
         "JTDX", {L"13.000", L"Unknown", L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"JTDX", L"JTDX", kUnset}},
        {"beyond the signed range", with([](StatusFields& f) { f.dialFrequency = ~uint64_t{0}; }),
         kStatusFieldCount, "WSJT-X",
         {L"9223372036854.775", L"Unknown", L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset}},
        {"calling CQ",
         with([](StatusFields& f) {
             f.dialFrequency = 7'074'000;
             f.txMessage = "CQ QX7KB JO62";
         }),
         kStatusFieldCount, "WSJT-X",
         {L"7.074", L"40m", L"FT8", L"QX7KB", L"JO62", kUnset, L"Is calling", L"WSJT-X", L"WSJT-X", kUnset}},
        {"calling CQ with a DX call still set",
         with([](StatusFields& f) {
             // The DX call is still written to call, but a CQ message decides the operator status
             // ahead of it.
             f.dxCall = "QX7AB";
             f.txMessage = "CQ DX QX7KB JO62";
         }),
         kStatusFieldCount, "WSJT-X",
         {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", L"QX7AB", L"Is calling", L"WSJT-X", L"WSJT-X", kUnset}},
        {"answering a station",
         with([](StatusFields& f) {
             f.dxCall = "QX7AB";
             f.txMessage = "QX7AB QX7KB JO62";
         }),
         kStatusFieldCount, "WSJT-X",
         {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", L"QX7AB", L"Is searching", L"WSJT-X", L"WSJT-X", kUnset}},
        {"CQ without a space is no call", with([](StatusFields& f) { f.txMessage = "CQQX7KB"; }), kStatusFieldCount,
         "WSJT-X", {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset}},
        {"cq in small letters is no call", with([](StatusFields& f) { f.txMessage = "cq QX7KB"; }),
         kStatusFieldCount, "WSJT-X",
         {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset}},
        {"empty DX call", with([](StatusFields& f) { f.dxCall = ""; }), kStatusFieldCount, "WSJT-X",
         {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset}},
        {"empty mode, DE call and grid write nothing",
         with([](StatusFields& f) {
             // An empty and a null text count the same here: both leave the field unset, so a
             // sender without these settings does not blank the logger's values.
             f.mode = "";
             f.deCall = QtText();
             f.deGrid = "";
         }),
         kStatusFieldCount, "WSJT-X",
         {L"14.074", L"20m", kUnset, kUnset, kUnset, kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset}},
        {"an older sender without a Tx message",
         with([](StatusFields& f) {
             // This text never reaches the datagram, because the field count ends just before it.
             // With no message to read, the DX call alone gives "Is searching".
             f.dxCall = "QX7AB";
             f.txMessage = "CQ QX7KB JO62";
         }),
         kStatusTxMessage, "WSJT-X",
         {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", L"QX7AB", L"Is searching", L"WSJT-X", L"WSJT-X", kUnset}},
        {"the oldest layout: no DE call or grid", with([](StatusFields& f) { f.dxCall = "QX7AB"; }),
         kStatusTransmitting + 1, "WSJT-X",
         {L"14.074", L"20m", L"FT8", kUnset, kUnset, L"QX7AB", L"Is searching", L"WSJT-X", L"WSJT-X", kUnset}},
        {"empty id", StatusFields{}, kStatusFieldCount, "",
         {L"14.074", L"20m", L"FT8", L"QX7KB", L"JO62", kUnset, L"", kUnset, kUnset, kUnset}},
    };
    for (const Case& c : cases) {
        // The sender's id fills both app and radio, so an empty id leaves both unset.
        expectUpdate(updateOf(wsjtxStatus(c.fields, c.fieldCount, c.id).bytes), c.expected, c.name);
    }
}

TEST(WsjtxUpdate, OtherMessages) {
    struct Case {
        std::string name;
        std::string bytes;
        Expected expected;
    };
    // A heartbeat's status line is the id followed by the version, "WSJT-X 2.6.1", or the id alone
    // when the datagram ends before the version. Decode, clear and logged ADIF must decode without
    // error yet give an empty update.
    const std::vector<Case> cases = {
        {"QSO logged", wsjtxQsoLogged(std::string("QX7AB")).bytes,
         {kUnset, kUnset, kUnset, kUnset, kUnset, L"QX7AB", kUnset, kUnset, kUnset, kUnset}},
        {"QSO logged without a call", wsjtxQsoLogged(std::string("")).bytes, {}},
        {"QSO logged with a null call", wsjtxQsoLogged(QtText()).bytes, {}},
        {"heartbeat", wsjtxHeader(0).u32(3).text(std::string("2.6.1")).text(std::string("")).bytes,
         {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, L"WSJT-X 2.6.1"}},
        {"heartbeat without a version", wsjtxHeader(0, std::string("JTDX")).bytes,
         {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, L"JTDX"}},
        {"close", wsjtxHeader(6).bytes,
         {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, L"Closed"}},
        {"decode", wsjtxHeader(2).raw(std::string(40, '\x01')).bytes, {}},
        {"clear", wsjtxHeader(3).bytes, {}},
        {"logged ADIF", wsjtxHeader(12).raw(std::string("\0\0\0\x03<a>", 7)).bytes, {}},
    };
    for (const Case& c : cases) {
        const WsjtxUpdate u = updateOf(c.bytes);
        expectUpdate(u, c.expected, c.name);
        // The row's name takes part in the check: rfind at position 0 tests whether it begins with
        // "QSO logged". Only such a row with an expected call changes the station; heartbeat and
        // close set just the status line, which is not part of it.
        EXPECT_EQ(u.changesStation(), c.name.rfind("QSO logged", 0) == 0 && c.expected.call.has_value()) << c.name;
    }
}

// Starts from a full logger record, so that any field written by mistake shows up as a difference.
TEST(WsjtxUpdate, ApplyWritesOnlyWhatTheMessageKnows) {
    StationRecord logger;
    logger.freq = L"21.025";
    logger.band = L"15m";
    logger.mode = L"CW";
    logger.mycall = L"QX7LOG";
    logger.opcall = L"QX7OP";
    logger.locator = L"JO61";
    logger.location = L"Field";
    logger.call = L"QX7OLD";
    logger.contestname = L"CQ-WW-CW";
    logger.op_status = L"Is calling";
    logger.app = L"N1MM";
    logger.radio = L"IC-7300";
    logger.freq2 = L"7.000";

    StatusFields f;
    // With dial 0 and an empty DE call, the logger's freq, band and mycall must survive.
    f.dialFrequency = 0;
    f.deCall = "";
    StationRecord record = logger;
    applyWsjtxUpdate(updateOf(wsjtxStatus(f).bytes), record);
    StationRecord expected = logger;
    expected.mode = L"FT8";
    expected.locator = L"JO62";
    // The Status knows that nobody is being called, so it writes an empty text over "Is calling".
    expected.op_status = L"";
    expected.app = L"WSJT-X";
    expected.radio = L"WSJT-X";
    EXPECT_EQ(record, expected);

    // Applied on top of the previous result: the QSO adds its call, and the fields from the Status
    // stay.
    applyWsjtxUpdate(updateOf(wsjtxQsoLogged(std::string("QX7AB")).bytes), record);
    expected.call = L"QX7AB";
    EXPECT_EQ(record, expected);

    // Close and heartbeat carry only a status line, and the decode nothing, so the record must
    // come out equal each time.
    for (const std::string& bytes : {wsjtxHeader(6).bytes, wsjtxHeader(0).bytes, wsjtxHeader(2).bytes}) {
        applyWsjtxUpdate(updateOf(bytes), record);
        EXPECT_EQ(record, expected);
    }
}

// The recorded datagrams: before the radio answers nothing of freq or band; then 20m and 2m.
TEST(WsjtxUpdate, RecordedStatus) {
    struct Case {
        const char* file;
        Text freq;
        Text band;
    } cases[] = {
        {"status-1.bin", kUnset, kUnset},      {"status-4.bin", kUnset, kUnset},
        {"status-5.bin", L"14.074", L"20m"},   {"status-6.bin", L"145.000", L"2m"},
    };
    for (const Case& c : cases) {
        // Binary mode matters on Windows, where text mode would change CR LF pairs and stop at a
        // 0x1A byte inside the datagram.
        std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/wsjtx-2.6.1/" + c.file,
                         std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened also reads as empty; the test stops here instead of
        // decoding nothing.
        ASSERT_FALSE(bytes.empty()) << c.file;
        // The recordings differ in frequency and band alone; none has a DX call, so call stays
        // unset and the operator status is empty.
        expectUpdate(updateOf(bytes), {c.freq, c.band, L"FT8", L"QX7KB", L"JO62", kUnset, L"", L"WSJT-X", L"WSJT-X", kUnset},
                     c.file);
    }
}

}  // namespace
