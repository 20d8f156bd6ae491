// WSJT-X messages in the shared station status beside a logger's datagrams: each source writes
// only the fields it knows, and the newest write of a field wins.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sources/wsjtx/wsjtx_update.h"
#include "status/station_status.h"
#include "tests/support/qt_stream.h"
#include "tests/support/status_steps.h"

namespace {

// Freq counts tens of hertz: 2102500 stands for 21,025,000 Hz, which the record shows as 21.025.
// This datagram carries a call and a contest name, so a later step can be seen to keep or replace
// them.
const std::string kLoggerRadio =
    "<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>2102500</Freq><Mode>CW</Mode>"
    "<MyCall>QX7LOG</MyCall><OpCall>QX7OP</OpCall><IsRunning>True</IsRunning>"
    "<RadioName>IC-7300</RadioName><call>QX7OLD</call><contestname>CQ-WW-CW</contestname>"
    "</RadioInfo>";
// The same radio without a call: a radio datagram that says nothing of the last call worked.
const std::string kLoggerRadioWithoutCall =
    "<RadioInfo><app>N1MM</app><RadioNr>1</RadioNr><Freq>2102500</Freq><Mode>CW</Mode>"
    "<MyCall>QX7LOG</MyCall><OpCall>QX7OP</OpCall><IsRunning>True</IsRunning>"
    "<RadioName>IC-7300</RadioName></RadioInfo>";
// RadioNr 2 sends this one to the record's second set of fields. It has no call, operator or
// contest, so it leaves those of the first radio alone.
const std::string kLoggerSecondRadio =
    "<RadioInfo><app>N1MM</app><RadioNr>2</RadioNr><Freq>703000</Freq><Mode>CW</Mode>"
    "<RadioName>K3</RadioName></RadioInfo>";
// There is no app element here, though the record is still expected to name N1MM after it.
const std::string kLoggerContact =
    "<contactinfo><contestname>CQ-WW-CW</contestname><call>QX7NEW</call></contactinfo>";

// What the logger's radio datagram above composes to.
void loggerFields(StationRecord& s) {
    // Every field is assigned, so in an expectation this must come before the calls and lines that
    // overwrite part of it.
    s.freq = L"21.025";
    s.band = L"15m";
    s.mode = L"CW";
    s.mycall = L"QX7LOG";
    s.opcall = L"QX7OP";
    s.op_status = L"Is calling";
    s.radio = L"IC-7300";
    s.app = L"N1MM";
    s.call = L"QX7OLD";
    s.contestname = L"CQ-WW-CW";
}

// What the default Status (tests/support/qt_stream.h) writes, with its frequency.
void statusFields(StationRecord& s, const wchar_t* freq = L"14.074", const wchar_t* band = L"20m") {
    // The call is left out because the default Status has no DX call. A caller whose message does
    // not change the frequency passes the values that should have stayed.
    s.freq = freq;
    s.band = band;
    s.mode = L"FT8";
    s.mycall = L"QX7KB";
    s.locator = L"JO62";
    // An empty text that is really written: it clears the logger's "Is calling", unlike a field
    // the message does not know.
    s.op_status = L"";
    s.app = L"WSJT-X";
    s.radio = L"WSJT-X";
}

// A dial frequency of 0 tells nothing, so the update must leave both freq and band as they were.
StatusFields dialZero() {
    StatusFields f;
    f.dialFrequency = 0;
    return f;
}

// The transmitted text starts with the other station's call and not with "CQ ", which makes the
// operator status "Is searching".
StatusFields answering(const char* dxCall) {
    StatusFields f;
    f.dxCall = dxCall;
    f.txMessage = std::string(dxCall) + " QX7KB JO62";
    return f;
}

// One step: a logger datagram (parsed and notified) or a WSJT-X message (stored, notified when
// it wrote anything, as the receiver does for a batch).
struct Step {
    // Chooses the path: true for the WSJT-X decoder and store, false for the logger's datagram
    // parser.
    bool wsjtx;
    std::string bytes;
};

Step logger(const std::string& bytes) { return {false, bytes}; }
Step wsjtx(const QtStream& stream) { return {true, stream.bytes}; }

struct StoreCase {
    const char* name;
    std::vector<Step> steps;
    std::function<void(StationRecord&)> expect;  // the expected live record, built up from empty
    // Counts only steps that wrote something, so it can be lower than the number of steps.
    uint64_t changes;  // how often the store's change count moved
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class WsjtxStore : public ::testing::TestWithParam<StoreCase> {};

// Plays the steps in order on one store, then compares the final record, the change count and the
// notifications. The expected notifications follow what storeWsjtxUpdate returns, so it is the
// change count from the table that catches a wrong return value.
TEST_P(WsjtxStore, WritesOnlyItsFieldsAndTheNewestWriteWins) {
    StatusStore store;
    int notifications = 0;
    store.onChanged = [&notifications] { ++notifications; };
    StationRecord scratch;
    int expectedNotifications = 0;
    for (const Step& step : GetParam().steps) {
        if (!step.wsjtx) {
            // The parser notifies by itself, so this path must not call notifyStatusChanged as
            // well, or the logger's datagrams would count twice.
            parseDatagram(store, step.bytes);
            ++expectedNotifications;
            continue;
        }
        WsjtxMessage message;
        ASSERT_TRUE(decodeWsjtxMessage(step.bytes.data(), step.bytes.size(), message));
        // False means that nothing was written, and then no notification may follow.
        if (storeWsjtxUpdate(store, wsjtxUpdateFor(message), scratch)) {
            notifyStatusChanged(store);
            ++expectedNotifications;
        }
    }
    StationRecord expected;
    GetParam().expect(expected);
    const StatusCopy copy = copyStatus(store);
    EXPECT_EQ(copy.record, expected);
    EXPECT_EQ(copy.changeCount, GetParam().changes);
    EXPECT_EQ(notifications, expectedNotifications);
}

// The last argument turns each case name into part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, WsjtxStore,
    ::testing::Values(
        StoreCase{"status_on_an_empty_status", {wsjtx(wsjtxStatus(StatusFields{}))},
                  [](StationRecord& s) { statusFields(s); }, 1},
        StoreCase{"status_after_a_logger_datagram_keeps_the_loggers_other_fields",
                  {logger(kLoggerRadio), wsjtx(wsjtxStatus(StatusFields{}))},
                  [](StationRecord& s) {
                      // The calls repeat the order of the steps, so the later source wins. Opcall,
                      // call and contestname remain the logger's, while freq goes from 21.025 to
                      // 14.074.
                      loggerFields(s);
                      statusFields(s);
                  },
                  2},
        StoreCase{"logger_datagram_after_a_status_writes_its_own_fields",
                  {wsjtx(wsjtxStatus(StatusFields{})), logger(kLoggerRadio)},
                  [](StationRecord& s) { loggerFields(s); }, 2},
        StoreCase{"dial_zero_keeps_the_loggers_frequency_and_band",
                  {logger(kLoggerRadio), wsjtx(wsjtxStatus(dialZero()))},
                  [](StationRecord& s) {
                      loggerFields(s);
                      // The logger's own frequency and band are passed back in; mode, app and the
                      // other fields still become those of WSJT-X.
                      statusFields(s, L"21.025", L"15m");
                  },
                  2},
        StoreCase{"dx_call_replaces_the_loggers_call",
                  {logger(kLoggerRadio), wsjtx(wsjtxStatus(answering("QX7AB")))},
                  [](StationRecord& s) {
                      loggerFields(s);
                      statusFields(s);
                      s.call = L"QX7AB";
                      s.op_status = L"Is searching";
                  },
                  2},
        StoreCase{"logged_call_outlives_a_radio_datagram_without_a_call",
                  {logger(kLoggerRadio), wsjtx(wsjtxQsoLogged(std::string("QX7AB"))),
                   logger(kLoggerRadioWithoutCall)},
                  [](StationRecord& s) {
                      loggerFields(s);
                      // QX7OLD came first, then the logged QSO replaced it. The last radio
                      // datagram has no call element, and a missing element must not clear the
                      // call or the contest name.
                      s.call = L"QX7AB";
                  },
                  3},
        StoreCase{"loggers_contact_after_a_logged_call_wins",
                  {wsjtx(wsjtxQsoLogged(std::string("QX7AB"))), logger(kLoggerContact)},
                  [](StationRecord& s) {
                      s.call = L"QX7NEW";
                      s.contestname = L"CQ-WW-CW";
                      // Supplied by the parsing of the contact, since the datagram itself names no
                      // program.
                      s.app = L"N1MM";
                  },
                  2},
        StoreCase{"second_radio_stays_the_loggers",
                  {logger(kLoggerRadio), logger(kLoggerSecondRadio), wsjtx(wsjtxStatus(StatusFields{}))},
                  [](StationRecord& s) {
                      loggerFields(s);
                      statusFields(s);
                      s.radios = 2;
                      // 703000 tens of hertz are 7.030 MHz. The WSJT-X status replaced the first
                      // radio's frequency only.
                      s.freq2 = L"7.030";
                      s.band2 = L"40m";
                      s.mode2 = L"CW";
                      s.radio2 = L"K3";
                  },
                  3},
        StoreCase{"heartbeat_close_and_other_types_change_nothing",
                  {logger(kLoggerRadio), wsjtx(wsjtxHeader(0)), wsjtx(wsjtxHeader(6)),
                   wsjtx(wsjtxHeader(2)), wsjtx(wsjtxQsoLogged(QtText()))},
                  [](StationRecord& s) { loggerFields(s); }, 1}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// Fields are combined into one 32-bit mask, so two fields sharing a bit could not be told apart.
TEST(StatusFieldBit, EachTextFieldHasItsOwnBit) {
    uint32_t seen = 0;
    for (const auto field : kStatusTextFields) {
        const uint32_t bit = statusFieldBit(field);
        EXPECT_NE(bit, 0u);
        // Clearing the lowest set bit must leave nothing: 8 & 7 is 0, but 6 & 5 is 4, which would
        // reveal a second bit.
        EXPECT_EQ(bit & (bit - 1), 0u);
        EXPECT_EQ(seen & bit, 0u);
        seen |= bit;
    }
}

}  // namespace
