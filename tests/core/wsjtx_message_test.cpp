/*
 * Checks how WSJT-X datagrams are decoded, from the common header to the Status, Heartbeat and QSO
 * Logged bodies. Most tests build the bytes with the Qt stream helpers, whose fieldEnds record
 * where each body field stops, then cut or extend them and compare the decoded message with what
 * went in. The rule behind them: a body may end early at a field boundary once its oldest layout
 * is complete, but a field cut in the middle makes the whole datagram fail. Recorded datagrams at
 * the end tie the hand-built layout to what the program really sends.
 */
#include "sources/wsjtx/wsjtx_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "status/field_limit.h"
#include "tests/support/qt_stream.h"

namespace {

// The size is passed along with the pointer because datagrams contain zero bytes, which would end
// a C string early.
bool decode(const std::string& bytes, WsjtxMessage& m) { return decodeWsjtxMessage(bytes.data(), bytes.size(), m); }

// Opened as binary so that no byte is translated on reading. A file that cannot be opened gives an
// empty string, which is why callers assert the size before decoding.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/wsjtx-2.6.1/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Schemas 2 and 3 are accepted, and 0, 1 and 4 refused. A null id and an empty one both decode to
// an empty text, so idNull is what tells them apart. An unknown type is no error: its number and
// id are still delivered.
TEST(WsjtxMessage, Header) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        uint32_t type;
        const wchar_t* id;
        bool idNull;
    };
    // These 22 bytes are magic, schema and type at 4 bytes each, the id's length at 4, then the 6
    // letters of WSJT-X. Cutting at 12 therefore removes the id entirely, and cutting at 14 splits
    // its length. A length of 7 in front of the 6 letters points one byte past the end.
    const std::string close = wsjtxHeader(6).bytes;
    const std::vector<Case> cases = {
        {"close, schema 2", close, true, 6, L"WSJT-X", false},
        {"close, schema 3", wsjtxHeader(6, std::string("JTDX"), 3).bytes, true, 6, L"JTDX", false},
        {"schema 1", wsjtxHeader(6, std::string("WSJT-X"), 1).bytes, false, 0, L"", false},
        {"schema 4", wsjtxHeader(6, std::string("WSJT-X"), 4).bytes, false, 0, L"", false},
        {"schema 0", wsjtxHeader(6, std::string("WSJT-X"), 0).bytes, false, 0, L"", false},
        {"other magic", wsjtxHeader(6, std::string("WSJT-X"), 2, 0xDACBBCADu).bytes, false, 0, L"", false},
        {"magic little-endian", std::string("\xDA\xCB\xBC\xAD", 4) + close.substr(4), false, 0, L"", false},
        {"null id", wsjtxHeader(6, QtText()).bytes, true, 6, L"", true},
        {"empty id", wsjtxHeader(6, std::string("")).bytes, true, 6, L"", false},
        {"decode type is known only by its id", wsjtxHeader(2).raw("\x01").bytes, true, 2, L"WSJT-X", false},
        {"type far beyond", wsjtxHeader(0xFFFFFFFFu).bytes, true, 0xFFFFFFFFu, L"WSJT-X", false},
        {"no id at all", close.substr(0, 12), false, 0, L"", false},
        {"id length cut", close.substr(0, 14), false, 0, L"", false},
        {"id cut", close.substr(0, close.size() - 1), false, 0, L"", false},
        {"id length one past the end", wsjtxHeader(6).bytes.substr(0, 12) + std::string("\0\0\0\x07WSJT-X", 10), false,
         0, L"", false},
        {"id length huge", wsjtxHeader(6).bytes.substr(0, 12) + std::string("\x7F\xFF\xFF\xF0WSJT-X", 10), false, 0,
         L"", false},
        {"empty", "", false, 0, L"", false},
        {"magic only", close.substr(0, 4), false, 0, L"", false},
    };
    for (const Case& c : cases) {
        WsjtxMessage m;
        ASSERT_EQ(decode(c.bytes, m), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(m.type, c.type) << c.name;
        EXPECT_EQ(m.id, c.id) << c.name;
        EXPECT_EQ(m.idNull, c.idNull) << c.name;
        // No body field is counted for these types, not even for the type 2 message that has a
        // byte after its id.
        EXPECT_EQ(m.fieldCount, 0u) << c.name;
    }
    WsjtxMessage m;
    // An empty datagram may come with a null pointer; it is refused like any other that is too
    // short.
    EXPECT_FALSE(decodeWsjtxMessage(nullptr, 0, m));
}

// Nearly every field gets a value unlike the defaults and its neighbours, so two fields read in
// the wrong order show up as a mismatch.
TEST(WsjtxMessage, EveryStatusField) {
    StatusFields f;
    // Eight different bytes, so a wrong byte order or a half-read value cannot pass.
    f.dialFrequency = 0x0102030405060708ull;
    f.mode = "FT4";
    f.dxCall = "QX7AB";
    f.report = "+03";
    f.txMode = "JT65";
    f.txEnabled = true;
    f.transmitting = true;
    f.decoding = true;
    // This value would turn negative in a signed 32-bit field, so it checks that the offset stays
    // unsigned.
    f.rxDf = 0xFFFFFFFEu;
    f.txDf = 1234;
    f.deCall = "QX7KB/P";
    f.deGrid = "JO62qm";
    f.dxGrid = "KN18";
    f.txWatchdog = true;
    f.subMode = "B";
    f.fastMode = true;
    f.specialOperationMode = 7;
    f.frequencyTolerance = 50;
    f.trPeriod = 15;
    f.configurationName = "Contest";
    f.txMessage = "CQ QX7KB JO62";
    const std::string bytes = wsjtxStatus(f, kStatusFieldCount, "JTDX", 3).bytes;
    WsjtxMessage m;
    ASSERT_TRUE(decode(bytes, m));
    EXPECT_EQ(m.schema, 3u);
    EXPECT_EQ(m.type, 1u);
    EXPECT_EQ(m.id, L"JTDX");
    EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kStatusFieldCount));
    // No text was sent as null, so no bit is set in the mask.
    EXPECT_EQ(m.nullTexts, 0u);
    const WsjtxStatus& s = m.status;
    EXPECT_EQ(s.dialFrequency, 0x0102030405060708ull);
    EXPECT_EQ(s.mode, L"FT4");
    EXPECT_EQ(s.dxCall, L"QX7AB");
    EXPECT_EQ(s.report, L"+03");
    EXPECT_EQ(s.txMode, L"JT65");
    EXPECT_TRUE(s.txEnabled);
    EXPECT_TRUE(s.transmitting);
    EXPECT_TRUE(s.decoding);
    EXPECT_EQ(s.rxDf, 0xFFFFFFFEu);
    EXPECT_EQ(s.txDf, 1234u);
    EXPECT_EQ(s.deCall, L"QX7KB/P");
    EXPECT_EQ(s.deGrid, L"JO62qm");
    EXPECT_EQ(s.dxGrid, L"KN18");
    EXPECT_TRUE(s.txWatchdog);
    EXPECT_EQ(s.subMode, L"B");
    EXPECT_TRUE(s.fastMode);
    EXPECT_EQ(s.specialOperationMode, 7);
    EXPECT_EQ(s.frequencyTolerance, 50u);
    EXPECT_EQ(s.trPeriod, 15u);
    EXPECT_EQ(s.configurationName, L"Contest");
    EXPECT_EQ(s.txMessage, L"CQ QX7KB JO62");

    // A decode into a message that held a longer one leaves nothing of it behind.
    StatusFields older;
    // The shorter Status stops right after transmitting, the earliest point at which one is
    // accepted. The same m is reused on purpose: it still holds JTDX's full message.
    ASSERT_TRUE(decode(wsjtxStatus(older, kStatusTransmitting + 1).bytes, m));
    EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kStatusTransmitting + 1));
    EXPECT_EQ(m.id, L"WSJT-X");
    EXPECT_TRUE(m.status.deCall.empty());
    EXPECT_TRUE(m.status.txMessage.empty());
    // The earlier message had this as true and the shorter one does not carry it, so it must be
    // back at its default.
    EXPECT_FALSE(m.status.decoding);
    EXPECT_EQ(m.status.frequencyTolerance, 0u);
}

TEST(WsjtxMessage, BoolIsAnyByteButZero) {
    for (const uint8_t byte : {0x00, 0x01, 0x02, 0x80, 0xFF}) {
        // Writing stops just before txEnabled. The two raw bytes added next stand for txEnabled
        // and transmitting, which completes the shortest accepted Status.
        QtStream s = wsjtxStatus(StatusFields{}, kStatusTxEnabled);
        s.u8(byte).u8(byte);
        WsjtxMessage m;
        ASSERT_TRUE(decode(s.bytes, m)) << int{byte};
        EXPECT_EQ(m.status.txEnabled, byte != 0) << int{byte};
        EXPECT_EQ(m.status.transmitting, byte != 0) << int{byte};
    }
}

// Runs five values through each text field in turn while the others hold "set". A text read with
// the wrong length would shift the fields after it and spoil their values.
TEST(WsjtxMessage, NullAndEmptyTexts) {
    struct Field {
        uint32_t index;
        QtText StatusFields::*member;
        std::wstring WsjtxStatus::*decoded;
    } fields[] = {
        {kStatusMode, &StatusFields::mode, &WsjtxStatus::mode},
        {kStatusDxCall, &StatusFields::dxCall, &WsjtxStatus::dxCall},
        {kStatusReport, &StatusFields::report, &WsjtxStatus::report},
        {kStatusTxMode, &StatusFields::txMode, &WsjtxStatus::txMode},
        {kStatusDeCall, &StatusFields::deCall, &WsjtxStatus::deCall},
        {kStatusDeGrid, &StatusFields::deGrid, &WsjtxStatus::deGrid},
        {kStatusDxGrid, &StatusFields::dxGrid, &WsjtxStatus::dxGrid},
        {kStatusSubMode, &StatusFields::subMode, &WsjtxStatus::subMode},
        {kStatusConfigurationName, &StatusFields::configurationName, &WsjtxStatus::configurationName},
        {kStatusTxMessage, &StatusFields::txMessage, &WsjtxStatus::txMessage},
    };
    // In order: null, empty, plain ASCII, characters of two and three UTF-8 bytes, and a byte that
    // is not valid UTF-8. The invalid byte becomes U+FFFD and the letter A after it survives.
    const QtText values[] = {QtText(), std::string(""), std::string("X"),
                                                 std::string("\xC3\x84rger \xE2\x82\xAC"), std::string("\xFF\x41")};
    const wchar_t* expected[] = {L"", L"", L"X", L"\u00C4rger \u20AC", L"\uFFFD\u0041"};
    for (const Field& field : fields) {
        for (size_t v = 0; v < std::size(values); ++v) {
            StatusFields f;
            for (const Field& other : fields) f.*other.member = std::string("set");
            f.*field.member = values[v];
            WsjtxMessage m;
            ASSERT_TRUE(decode(wsjtxStatus(f).bytes, m)) << field.index << "/" << v;
            EXPECT_EQ(m.status.*field.decoded, expected[v]) << field.index << "/" << v;
            // nullTexts is a bit mask with a text's field index as its bit number, so a null text
            // at index 3 would give 8. An empty text sets no bit.
            EXPECT_EQ(m.nullTexts, v == 0 ? 1u << field.index : 0u) << field.index << "/" << v;
            EXPECT_EQ(m.isNullText(field.index), v == 0) << field.index << "/" << v;
            for (const Field& other : fields) {
                if (other.index == field.index) continue;
                EXPECT_EQ(m.status.*other.decoded, L"set") << other.index;
            }
        }
    }
}

TEST(WsjtxMessage, LongTextsAreCutAtTheFieldLimit) {
    StatusFields f;
    // Of these 3,000 letters the first kFieldUnitLimit are kept.
    f.deCall = std::string(3000, 'A');
    // 1,023 units of ASCII, then a character that takes a surrogate pair: it does not fit.
    f.txMessage = std::string(kFieldUnitLimit - 1, 'B') + "\xF0\x9F\x98\x80" + "tail";
    WsjtxMessage m;
    ASSERT_TRUE(decode(wsjtxStatus(f).bytes, m));
    EXPECT_EQ(m.status.deCall, std::wstring(kFieldUnitLimit, L'A'));
    // Once the pair does not fit, the text ends there: "tail" is not pulled up into the free unit.
    EXPECT_EQ(m.status.txMessage, std::wstring(kFieldUnitLimit - 1, L'B'));
    // Cutting affects the stored text alone. The reader still steps over the full length on the
    // wire, or the fields after deCall would be misread.
    EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kStatusFieldCount));
}

// Every byte of one Status as a cut-off point: the message reads only where a field ends and
// the oldest layout is complete, and then holds exactly the fields before the cut.
TEST(WsjtxMessage, StatusCutAtEveryByte) {
    StatusFields f;
    f.dxCall = "QX7AB";
    f.txMessage = "QX7AB QX7KB R-10";
    const QtStream whole = wsjtxStatus(f);
    ASSERT_EQ(whole.fieldEnds.size(), static_cast<size_t>(kStatusFieldCount));
    size_t accepted = 0;
    // The upper bound is included, so the uncut message is tried as well.
    for (size_t cut = 0; cut <= whole.bytes.size(); ++cut) {
        std::optional<uint32_t> fieldsBefore;
        // Starts at transmitting because a Status that ends before it is refused even at a field
        // boundary. A cut at the end of field 7, say, would mean 8 fields were read, hence the +
        // 1.
        for (size_t field = kStatusTransmitting; field < whole.fieldEnds.size(); ++field) {
            if (whole.fieldEnds[field] == cut) fieldsBefore = static_cast<uint32_t>(field + 1);
        }
        WsjtxMessage m;
        const bool ok = decodeWsjtxMessage(whole.bytes.data(), cut, m);
        ASSERT_EQ(ok, fieldsBefore.has_value()) << "cut at " << cut;
        if (!ok) continue;
        ++accepted;
        EXPECT_EQ(m.fieldCount, *fieldsBefore) << "cut at " << cut;
        EXPECT_EQ(m.status.mode, L"FT8");
        EXPECT_EQ(m.status.dxCall, L"QX7AB");
    }
    // One accepted cut for each field from transmitting to the last. This also guards against a
    // loop that passes because every cut was refused.
    EXPECT_EQ(accepted, static_cast<size_t>(kStatusFieldCount - kStatusTransmitting));
}

TEST(WsjtxMessage, BytesAfterTheLastKnownFieldAreIgnored) {
    StatusFields f;
    f.txMessage = "CQ QX7KB JO62";
    // The third tail is a well-formed text field, as a newer layout might append; the others are
    // not. All are skipped unread.
    const std::string tails[] = {std::string("\0", 1), "\xFF\xFF\xFF\xFF", std::string("\0\0\0\x05" "later", 9),
                                 std::string(200, '\x7F')};
    for (const std::string& tail : tails) {
        WsjtxMessage m;
        ASSERT_TRUE(decode(wsjtxStatus(f).raw(tail).bytes, m)) << tail.size();
        EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kStatusFieldCount));
        EXPECT_EQ(m.status.txMessage, L"CQ QX7KB JO62");
    }
    // The same bytes where a field of its own is still due are a field cut short.
    WsjtxMessage m;
    // The length announces 5 bytes but 3 follow, in the place where configurationName is due. The
    // next check does the same with a number: two bytes are too few for trPeriod.
    EXPECT_FALSE(decode(wsjtxStatus(f, kStatusConfigurationName).raw(std::string("\0\0\0\x05" "lat", 7)).bytes, m));
    EXPECT_FALSE(decode(wsjtxStatus(f, kStatusTrPeriod).raw("\x01\x02").bytes, m));
}

// A length of 0xFFFFFFFF marks a null text in Qt's format, so 0xFFFFFFFE is the largest real
// length. The huge ones matter because a bounds check that adds the length to a 32-bit position
// could wrap round and pass.
TEST(WsjtxMessage, TextLengthPastTheEnd) {
    struct Case {
        const char* name;
        std::string length;
        std::string rest;
    } cases[] = {
        {"one past", std::string("\0\0\0\x04", 4), "FT8"},
        {"huge", "\x7F\xFF\xFF\xFF", "FT8"},
        {"just below null", "\xFF\xFF\xFF\xFE", "FT8"},
        {"top bit", std::string("\x80\0\0\0", 4), "FT8"},
    };
    for (const Case& c : cases) {
        // Only the dial frequency is written, so the raw length and the three letters land where
        // mode is read.
        QtStream s = wsjtxStatus(StatusFields{}, kStatusDialFrequency + 1);
        s.raw(c.length + c.rest);
        WsjtxMessage m;
        EXPECT_FALSE(decode(s.bytes, m)) << c.name;
    }
}

// Unlike a Status, a Heartbeat may stop right after its id, since each body field is optional.
// When the highest schema is not sent, 2 is assumed. A field that has begun must still be
// complete.
TEST(WsjtxMessage, Heartbeat) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        uint32_t fields;
        uint32_t maximumSchema;
        const wchar_t* version;
        const wchar_t* revision;
    };
    // fieldEnds[0] is the end of the schema number and fieldEnds[1] the end of the version. Two
    // bytes past the latter is the middle of the revision's 4-byte length.
    const QtStream whole = wsjtxHeader(0).u32(3).text(std::string("2.7.0")).text(std::string("a1b2c3"));
    const std::vector<Case> cases = {
        {"whole", whole.bytes, true, 3, 3, L"2.7.0", L"a1b2c3"},
        {"null revision", wsjtxHeader(0).u32(3).text(std::string("2.6.1")).text(QtText()).bytes, true, 3, 3,
         L"2.6.1", L""},
        {"id only: schema 2 is the most it takes", wsjtxHeader(0).bytes, true, 0, 2, L"", L""},
        {"no version", wsjtxHeader(0).u32(3).bytes, true, 1, 3, L"", L""},
        {"no revision", wsjtxHeader(0).u32(3).text(std::string("2.5.4")).bytes, true, 2, 3, L"2.5.4", L""},
        {"cut in the schema", whole.bytes.substr(0, whole.fieldEnds[0] - 1), false, 0, 0, L"", L""},
        {"cut in the version", whole.bytes.substr(0, whole.fieldEnds[1] - 1), false, 0, 0, L"", L""},
        {"cut in the revision's length", whole.bytes.substr(0, whole.fieldEnds[1] + 2), false, 0, 0, L"", L""},
        {"trailing field", whole.bytes + "more", true, 3, 3, L"2.7.0", L"a1b2c3"},
    };
    for (const Case& c : cases) {
        WsjtxMessage m;
        ASSERT_EQ(decode(c.bytes, m), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(m.type, 0u) << c.name;
        EXPECT_EQ(m.fieldCount, c.fields) << c.name;
        EXPECT_EQ(m.heartbeat.maximumSchema, c.maximumSchema) << c.name;
        EXPECT_EQ(m.heartbeat.version, c.version) << c.name;
        EXPECT_EQ(m.heartbeat.revision, c.revision) << c.name;
    }
}

// Covers the full layout first, then the shorter ones that are accepted.
TEST(WsjtxMessage, QsoLogged) {
    WsjtxMessage m;
    const QtStream whole = wsjtxQsoLogged(std::string("QX7AB"));
    ASSERT_TRUE(decode(whole.bytes, m));
    EXPECT_EQ(m.type, 5u);
    EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kQsoFieldCount));
    const WsjtxQsoLogged& q = m.qsoLogged;
    EXPECT_EQ(q.timeOff.julianDay, 2460300);
    // Milliseconds since midnight: 45,000,000 is 12:30:00, and the start time below, 44,940,000,
    // is one minute earlier. The two differ so that swapped times are noticed.
    EXPECT_EQ(q.timeOff.milliseconds, 45'000'000u);
    EXPECT_EQ(q.timeOff.timeBasis, 1);
    EXPECT_EQ(q.dxCall, L"QX7AB");
    EXPECT_EQ(q.dxGrid, L"JO62");
    EXPECT_EQ(q.txFrequency, 14074000u);
    EXPECT_EQ(q.mode, L"FT8");
    EXPECT_EQ(q.reportSent, L"-10");
    EXPECT_EQ(q.reportReceived, L"-12");
    EXPECT_EQ(q.txPower, L"100");
    EXPECT_EQ(q.comments, L"");
    EXPECT_EQ(q.name, L"Ann");
    EXPECT_EQ(q.timeOn.milliseconds, 44'940'000u);
    EXPECT_EQ(q.operatorCall, L"QX7OP");
    EXPECT_EQ(q.myCall, L"QX7KB");
    EXPECT_EQ(q.myGrid, L"JO62");
    // The exchanges were sent as null, whereas the comments were sent as an empty text, so their
    // bit stays clear although both decode to nothing.
    EXPECT_TRUE(m.isNullText(kQsoExchangeSent));
    EXPECT_TRUE(m.isNullText(kQsoExchangeReceived));
    EXPECT_FALSE(m.isNullText(kQsoPropagationMode));
    EXPECT_FALSE(m.isNullText(kQsoComments));

    // The oldest layout ends with the name; before that, or inside a later field, it is cut.
    for (size_t field = 0; field < whole.fieldEnds.size(); ++field) {
        const size_t end = whole.fieldEnds[field];
        EXPECT_EQ(decodeWsjtxMessage(whole.bytes.data(), end, m), field >= kQsoName) << field;
        // One byte less always ends inside the field, so it fails even where the full field would
        // be accepted.
        EXPECT_FALSE(decodeWsjtxMessage(whole.bytes.data(), end - 1, m)) << field;
    }
    ASSERT_TRUE(decodeWsjtxMessage(whole.bytes.data(), whole.fieldEnds[kQsoName], m));
    EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kQsoName + 1));
    EXPECT_EQ(m.qsoLogged.dxCall, L"QX7AB");
    // m held the full message before, so an empty myCall shows that the shorter decode cleared it.
    EXPECT_TRUE(m.qsoLogged.myCall.empty());
}

// The basis byte follows Qt's time specification: 0 local, 1 UTC, 2 an offset from UTC, 3 a named
// time zone. A basis of 3 or more is refused, and an offset is reported for basis 2 alone.
TEST(WsjtxMessage, QsoLoggedTimeBases) {
    struct Case {
        uint8_t basis;
        bool ok;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {0xFF, false}};
    for (const Case& c : cases) {
        const QtStream s = wsjtxQsoLogged(std::string("QX7AB"), "WSJT-X", c.basis, -3600);
        WsjtxMessage m;
        ASSERT_EQ(decode(s.bytes, m), c.ok) << int{c.basis};
        if (!c.ok) continue;
        EXPECT_EQ(m.qsoLogged.timeOff.timeBasis, c.basis);
        EXPECT_EQ(m.qsoLogged.timeOff.offsetSeconds, c.basis == 2 ? -3600 : 0);
        // The call comes right after the time, so it would be garbled if the decoder read an
        // offset that is not there or missed one that is.
        EXPECT_EQ(m.qsoLogged.dxCall, L"QX7AB") << int{c.basis};
    }
}

// Datagrams WSJT-X 2.6.1 sent, byte for byte; tests/fixtures/wsjtx-2.6.1/README.md says what
// each carries.
TEST(WsjtxMessage, RecordedDatagrams) {
    // One message object takes all seven recordings in turn, so a value left over from an earlier
    // one could also fail a later check.
    WsjtxMessage m;
    const std::string heartbeat = readFixture("heartbeat.bin");
    // Header and id take 22 bytes, the schema number 4 and the version 9, which makes 35. The last
    // 4 are the revision's length with no text behind it.
    ASSERT_EQ(heartbeat.size(), 39u);
    ASSERT_TRUE(decode(heartbeat, m));
    EXPECT_EQ(m.schema, 2u);
    EXPECT_EQ(m.type, 0u);
    EXPECT_EQ(m.id, L"WSJT-X");
    EXPECT_EQ(m.heartbeat.maximumSchema, 3u);
    EXPECT_EQ(m.heartbeat.version, L"2.6.1");
    EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kHeartbeatFieldCount));

    // Expected dial frequency in Hz for status-1 to status-6, read as dials[n - 1] because the
    // file names count from 1. The first four recordings carry 0, which decodes as an ordinary
    // value.
    const uint64_t dials[] = {0, 0, 0, 0, 14'074'000, 145'000'000};
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "status-" + std::to_string(n) + ".bin";
        const std::string bytes = readFixture(name);
        ASSERT_EQ(bytes.size(), 117u) << name;
        ASSERT_TRUE(decode(bytes, m)) << name;
        EXPECT_EQ(m.schema, 2u) << name;
        EXPECT_EQ(m.type, 1u) << name;
        EXPECT_EQ(m.id, L"WSJT-X") << name;
        EXPECT_EQ(m.fieldCount, static_cast<uint32_t>(kStatusFieldCount)) << name;
        EXPECT_EQ(m.status.dialFrequency, dials[n - 1]) << name;
        EXPECT_EQ(m.status.mode, L"FT8") << name;
        // No call is selected in these recordings, and that arrives as a null text rather than an
        // empty one.
        EXPECT_TRUE(m.isNullText(kStatusDxCall)) << name;
        EXPECT_EQ(m.status.deCall, L"QX7KB") << name;
        EXPECT_EQ(m.status.deGrid, L"JO62") << name;
        EXPECT_EQ(m.status.configurationName, L"Default") << name;
        EXPECT_TRUE(m.isNullText(kStatusTxMessage)) << name;
    }
}

}  // namespace
