/*
 * Checks what a JS8Call message changes in the station's status. js8UpdateFor turns a decoded
 * message into a set of optional fields, where an unset field means "leave as it is", and
 * storeJs8Update writes the set ones into the shared StatusStore. Handwritten datagrams cover the
 * rules and recorded ones repeat the main cases. The last test stores updates over a logger's
 * record, to show which fields are taken over and which survive.
 */
#include "sources/js8call/js8_update.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using Text = std::optional<std::wstring>;
// Not the same as an optional holding an empty string: unset leaves the stored field alone,
// whereas an empty string would be a value to write.
const Text kUnset;

// A row written as {} leaves all six unset, which stands for a message that changes nothing.
struct Expected {
    Text freq, band, mode, app, radio, call;
};

struct Case {
    const char* label;
    const char* datagram;
    Expected expected;
};

const Text kJs8 = std::wstring(L"JS8");
const Text kJs8Call = std::wstring(L"JS8Call");

// The dial decides the band: 14078000 gives 20m even when BAND says 40m. BAND is used only where
// the dial lies in no known band, as with 27245000, and without it the band is "Unknown". A dial
// of 0 or below still sets mode, app and radio, but a missing dial sets nothing. The mode is JS8
// by message type; the MODE of a logged contact is not copied.
const Case kCases[] = {
    {"station status",
     R"({"params":{"DIAL":7078000,"FREQ":7079500,"OFFSET":1500,"SELECTED":"","SPEED":1},"type":"STATION.STATUS","value":""})",
     {L"7.078", L"40m", kJs8, kJs8Call, kJs8Call, kUnset}},
    {"rig freq", R"({"params":{"BAND":"20m","DIAL":14078000,"FREQ":14079500,"OFFSET":1500},"type":"RIG.FREQ"})",
     {L"14.078", L"20m", kJs8, kJs8Call, kJs8Call, kUnset}},
    {"the band follows the dial, not the BAND sent",
     R"({"params":{"BAND":"40m","DIAL":14078000},"type":"RIG.FREQ"})",
     {L"14.078", L"20m", kJs8, kJs8Call, kJs8Call, kUnset}},
    {"a dial in no band takes the BAND sent", R"({"params":{"BAND":"11m","DIAL":27245000},"type":"RIG.FREQ"})",
     {L"27.245", L"11m", kJs8, kJs8Call, kJs8Call, kUnset}},
    {"a dial in no band without a BAND", R"({"params":{"DIAL":27245000},"type":"STATION.STATUS"})",
     {L"27.245", L"Unknown", kJs8, kJs8Call, kJs8Call, kUnset}},
    {"dial 0 leaves frequency and band", R"({"params":{"BAND":"40m","DIAL":0,"OFFSET":1500},"type":"RIG.FREQ"})",
     {kUnset, kUnset, kJs8, kJs8Call, kJs8Call, kUnset}},
    {"a negative dial leaves them too", R"({"params":{"DIAL":-7078000},"type":"STATION.STATUS"})",
     {kUnset, kUnset, kJs8, kJs8Call, kJs8Call, kUnset}},
    {"without a dial nothing changes", R"({"params":{"FREQ":7079500,"OFFSET":1500},"type":"RIG.FREQ"})",
     {}},
    {"a dial of the wrong type is none", R"({"params":{"DIAL":"7078000"},"type":"RIG.FREQ"})", {}},
    {"log qso writes the call alone",
     R"({"params":{"CALL":"QX7AB","FREQ":7079247,"MODE":"MFSK","STATION.CALL":"QX7KB"},"type":"LOG.QSO","value":"<call:5>QX7AB"})",
     {kUnset, kUnset, kUnset, kUnset, kUnset, L"QX7AB"}},
    {"log qso without a call", R"({"params":{"CALL":"","FREQ":7079247},"type":"LOG.QSO"})", {}},
    {"log qso with a call of the wrong type", R"({"params":{"CALL":7},"type":"LOG.QSO"})", {}},
    {"ping", R"({"params":{"NAME":"JS8Call","VERSION":"2.2.1-devel","DIAL":7078000},"type":"PING"})", {}},
    {"another type with a dial", R"({"params":{"DIAL":7078000,"CALL":"QX7AB"},"type":"RX.SPOT"})", {}},
};

TEST(Js8Update, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        Js8Message m;
        // Rows that change nothing must still read successfully; it is js8UpdateFor that leaves
        // their updates empty.
        ASSERT_TRUE(readJs8Message(c.datagram, m));
        const Js8Update u = js8UpdateFor(m);
        EXPECT_EQ(u.freq, c.expected.freq);
        EXPECT_EQ(u.band, c.expected.band);
        EXPECT_EQ(u.mode, c.expected.mode);
        EXPECT_EQ(u.app, c.expected.app);
        EXPECT_EQ(u.radio, c.expected.radio);
        EXPECT_EQ(u.call, c.expected.call);
        // An optional tests true when it holds a value, whatever the value is. changesStation()
        // must therefore agree with the presence of fields, not with their text.
        const bool any = c.expected.freq || c.expected.band || c.expected.mode || c.expected.app ||
                         c.expected.radio || c.expected.call;
        EXPECT_EQ(u.changesStation(), any);
    }
}

// What each datagram the real JS8Call sent changes (tests/fixtures/js8call-2.2.0/README.md).
TEST(Js8Update, RecordedDatagrams) {
    const struct {
        const char* file;
        Expected expected;
    } cases[] = {
        {"station-status-dial-0.json", {kUnset, kUnset, kJs8, kJs8Call, kJs8Call, kUnset}},
        {"station-status-7078000.json", {L"7.078", L"40m", kJs8, kJs8Call, kJs8Call, kUnset}},
        {"rig-freq-7078000.json", {L"7.078", L"40m", kJs8, kJs8Call, kJs8Call, kUnset}},
        {"station-status-14078000.json", {L"14.078", L"20m", kJs8, kJs8Call, kJs8Call, kUnset}},
        {"rig-freq-14078000.json", {L"14.078", L"20m", kJs8, kJs8Call, kJs8Call, kUnset}},
        {"ping.json", {}},
        {"log-qso.json", {kUnset, kUnset, kUnset, kUnset, kUnset, L"QX7AB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The build has to define VANTREL_SOURCE_DIR as a string; an absolute path there makes the
        // test independent of the working directory. Binary mode keeps line ends as they were
        // recorded.
        std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/js8call-2.2.0/" + c.file,
                         std::ios::binary);
        // Stops at a missing fixture, which would otherwise show up as an empty datagram that
        // fails to read.
        ASSERT_TRUE(in.good());
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string datagram((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Js8Message m;
        ASSERT_TRUE(readJs8Message(datagram, m));
        const Js8Update u = js8UpdateFor(m);
        EXPECT_EQ(u.freq, c.expected.freq);
        EXPECT_EQ(u.band, c.expected.band);
        EXPECT_EQ(u.mode, c.expected.mode);
        EXPECT_EQ(u.app, c.expected.app);
        EXPECT_EQ(u.radio, c.expected.radio);
        EXPECT_EQ(u.call, c.expected.call);
    }
}

// In the shared store a JS8Call status writes its own fields over the radio's and leaves the
// logger's calls, contest and station as they were; a logged contact's call is the newest call.
TEST(Js8Update, StoredOverOtherSourcesWithoutErasingTheLoggersCalls) {
    StatusStore store;
    StationRecord logger;
    logger.freq = L"14.074";
    logger.band = L"20m";
    logger.mode = L"FT8";
    logger.mycall = L"QX7KB";
    logger.opcall = L"QX7OP";
    logger.call = L"QX7LOG";
    logger.contestname = L"CQ-WW";
    logger.app = L"N1MM";
    logger.radio = L"TS-590";
    // The logger's record goes in first, with values unlike those JS8Call sends, so each field
    // below shows whether it was overwritten or kept.
    storeRadioUpdate(store, 1, logger, true);

    StationRecord scratch;
    Js8Message m;
    ASSERT_TRUE(readJs8Message(R"({"params":{"BAND":"40m","DIAL":7078000},"type":"RIG.FREQ"})", m));
    EXPECT_TRUE(storeJs8Update(store, js8UpdateFor(m), scratch));
    // live is a copy and does not follow the store, so it is fetched again after the next update.
    StationRecord live = copyStatus(store).record;
    EXPECT_EQ(live.freq, L"7.078");
    EXPECT_EQ(live.band, L"40m");
    EXPECT_EQ(live.mode, L"JS8");
    EXPECT_EQ(live.app, L"JS8Call");
    EXPECT_EQ(live.radio, L"JS8Call");
    EXPECT_EQ(live.mycall, L"QX7KB");
    EXPECT_EQ(live.opcall, L"QX7OP");
    EXPECT_EQ(live.call, L"QX7LOG");
    EXPECT_EQ(live.contestname, L"CQ-WW");

    // A PING stores nothing and moves no change count.
    const uint64_t before = copyStatus(store).changeCount;
    ASSERT_TRUE(readJs8Message(R"({"params":{"NAME":"JS8Call","VERSION":"2.2.1"},"type":"PING"})", m));
    EXPECT_FALSE(storeJs8Update(store, js8UpdateFor(m), scratch));
    EXPECT_EQ(copyStatus(store).changeCount, before);

    // A logged contact sets the call alone: QX7AB replaces QX7LOG, while the frequency stays at
    // the 7.078 stored earlier.
    ASSERT_TRUE(readJs8Message(R"({"params":{"CALL":"QX7AB"},"type":"LOG.QSO"})", m));
    EXPECT_TRUE(storeJs8Update(store, js8UpdateFor(m), scratch));
    live = copyStatus(store).record;
    EXPECT_EQ(live.call, L"QX7AB");
    EXPECT_EQ(live.freq, L"7.078");
    EXPECT_EQ(live.mycall, L"QX7KB");
    EXPECT_EQ(live.opcall, L"QX7OP");
}

}  // namespace
