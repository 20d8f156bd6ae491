#include "ui/live_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveText, RowsShowTheirFieldOrAHyphen) {
    StationRecord s;
    s.band = L"Unknown";
    s.mode = L"CW";
    s.op_status = L"Is calling";
    s.call = L"DL1ABC";
    s.contestname = L"CQ-WW-CW";
    s.mycall = L"QX7KB";
    s.opcall = L"QX7OP";
    s.radio = L"IC-7300";
    s.locator = L"JO62";
    s.location = L"Berlin";
    s.freq2 = L"7.010";  // second radio fields are never shown
    s.app = L"N1MM";
    const wchar_t* expected[11] = {L"-",      L"Unknown", L"CW",    L"Is calling",
                                   L"DL1ABC", L"CQ-WW-CW", L"QX7KB", L"QX7OP",
                                   L"IC-7300", L"JO62",   L"Berlin"};
    for (int row = 0; row < 11; ++row) EXPECT_EQ(liveRowText(s, row), expected[row]) << row;
    s.freq = L"14.074";
    EXPECT_EQ(liveRowText(s, 0), L"14.074");
    for (int row = 0; row < 11; ++row) EXPECT_EQ(liveRowText(StationRecord(), row), L"-");
}

TEST(LiveText, UdpStateTexts) {
    struct Case {
        UdpState state;
        int port;
        const wchar_t* address;
        const wchar_t* text;
    };
    const Case cases[] = {
        // An empty address is refused by the receiver, never taken as every interface.
        {kUdpBindFailed, 12060, L"", L"Error: invalid address "},
        {kUdpListening, 12060, L"0.0.0.0", L"Listening on 0.0.0.0:12060"},
        {kUdpListening, 2333, L"127.0.0.1", L"Listening on 127.0.0.1:2333"},
        {kUdpListening, 2333, L" 127.0.0.1\t", L"Listening on 127.0.0.1:2333"},
        {kUdpBindFailed, 12060, L"127.0.0.1", L"Error: cannot bind port 12060"},
        {kUdpBindFailed, 12060, L"127.0.0.1 ", L"Error: cannot bind port 12060"},
        {kUdpBindFailed, 12060, L" localhost", L"Error: invalid address localhost"},
        {kUdpBindFailed, 12060, L"256.1.1.1", L"Error: invalid address 256.1.1.1"},
        // A hand-edited port outside 1..65535 is refused, not wrapped or left to the system.
        {kUdpBindFailed, 70000, L"127.0.0.1", L"Error: port 70000 is out of range"},
        {kUdpBindFailed, 0, L"127.0.0.1", L"Error: port 0 is out of range"},
        {kUdpBindFailed, -5, L"0.0.0.0", L"Error: port -5 is out of range"},
        {kUdpBindFailed, 65536, L"127.0.0.1", L"Error: port 65536 is out of range"},
        {kUdpBindFailed, 65535, L"127.0.0.1", L"Error: cannot bind port 65535"},
        {kUdpBindFailed, 1, L"127.0.0.1", L"Error: cannot bind port 1"},
        // The address is checked first, as the receiver does.
        {kUdpBindFailed, 70000, L"localhost", L"Error: invalid address localhost"},
        {kUdpFailed, 12060, L"127.0.0.1", L"Error: stopped after an internal failure"},
        {kUdpStopped, 12060, L"127.0.0.1", L"Stopped"},
        {static_cast<UdpState>(7), 12060, L"", L"Stopped"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(udpStateText(c.state, c.port, c.address), c.text);
    }
}

TEST(LiveText, LongAddressIsShortenedButKeepsThePort) {
    const std::wstring text = udpStateText(kUdpListening, 65535, std::wstring(300, L'a'));
    EXPECT_EQ(text.size(), kStateTextCapacity - 1);
    EXPECT_EQ(text.rfind(L"Listening on aaa", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 6), L":65535");
}

TEST(LiveText, RigStateTexts) {
    struct Case {
        int32_t program;
        RigState state;
        const wchar_t* radio;
        const wchar_t* text;
    };
    const Case cases[] = {
        {kRigProgramHrd, RigState::kConnecting, L"IC-7300", L"Connecting..."},
        {kRigProgramHrd, RigState::kConnected, L"IC-7300", L"Connected \u2014 IC-7300"},
        {kRigProgramHrd, RigState::kConnected, L"", L"Connected \u2014 "},
        {kRigProgramHrd, RigState::kNotReachable, L"", L"HRD not reachable \u2014 retrying"},
        {kRigProgramHrd, RigState::kReconnecting, L"IC-7300", L"Reconnecting..."},
        {kRigProgramHrd, RigState::kStopped, L"IC-7300", L"Stopped"},
        {kRigProgramHrd, static_cast<RigState>(9), L"", L"Stopped"},
        // The other programs: their own name, and a radio they may leave unnamed.
        {kRigProgramRigctld, RigState::kConnecting, L"", L"Connecting..."},
        {kRigProgramRigctld, RigState::kConnected, L"Dummy", L"Connected \u2014 Dummy"},
        {kRigProgramRigctld, RigState::kConnected, L"", L"Connected"},
        {kRigProgramRigctld, RigState::kNotReachable, L"", L"rigctld not reachable \u2014 retrying"},
        {kRigProgramFlrig, RigState::kConnected, L"IC-7300", L"Connected \u2014 IC-7300"},
        {kRigProgramFlrig, RigState::kNotReachable, L"", L"FLRig not reachable \u2014 retrying"},
        {kRigProgramFlrig, RigState::kReconnecting, L"", L"Reconnecting..."},
        {kRigProgramFlrig, RigState::kStopped, L"", L"Stopped"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rigStateText(c.program, c.state, c.radio, L"127.0.0.1"), c.text)
            << c.program << " " << static_cast<int>(c.state);
    }
}

// A name that does not resolve is named as the field holds it, trimmed, for every program.
TEST(LiveText, HostThatCannotBeResolved) {
    for (const int32_t program : {kRigProgramHrd, kRigProgramRigctld, kRigProgramFlrig}) {
        EXPECT_EQ(rigStateText(program, RigState::kCannotResolve, L"", L" no-such-host.invalid "),
                  L"Error: cannot resolve no-such-host.invalid");
        EXPECT_EQ(rigStateText(program, RigState::kCannotResolve, L"", L"shack-pc"),
                  L"Error: cannot resolve shack-pc");
    }
    const std::wstring text =
        rigStateText(kRigProgramFlrig, RigState::kCannotResolve, L"", std::wstring(300, L'n'));
    EXPECT_EQ(text.size(), kStateTextCapacity - 1);
}

TEST(LiveText, WsjtxStateTexts) {
    const struct {
        WsjtxState state;
        const wchar_t* detail;
        const wchar_t* text;
    } cases[] = {
        {WsjtxState::kListening, L"127.0.0.1:2237", L"Listening on 127.0.0.1:2237"},
        {WsjtxState::kListening, L"group 239.255.0.1:2237", L"Listening on group 239.255.0.1:2237"},
        {WsjtxState::kHeard, L"WSJT-X 2.6.1", L"Heard WSJT-X 2.6.1"},
        {WsjtxState::kClosed, L"JTDX", L"Closed: JTDX"},
        {WsjtxState::kError, L"cannot bind 127.0.0.1:2237", L"Error: cannot bind 127.0.0.1:2237"},
        {WsjtxState::kStopped, L"WSJT-X", L"Stopped"},
        {WsjtxState::kFailed, L"", kWorkerFailedText},
        {static_cast<WsjtxState>(9), L"x", L"Stopped"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wsjtxStateText(WsjtxLine{c.state, c.detail}), c.text) << static_cast<int>(c.state);
    }
    // Whatever the detail, the text fits the label.
    const std::wstring text = wsjtxStateText(WsjtxLine{WsjtxState::kHeard, std::wstring(500, L'X')});
    EXPECT_EQ(text.size(), kStateTextCapacity - 1);
}

TEST(LiveText, LastPostTexts) {
    EXPECT_EQ(lastPostText(true), L"Last post: OK");
    EXPECT_EQ(lastPostText(false), L"Last post: FAILED");
    EXPECT_EQ(lastPostText(false, true), L"API key must be entered again");
    EXPECT_EQ(lastPostText(true, true), L"API key must be entered again");
}

}  // namespace
