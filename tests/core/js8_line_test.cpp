/*
 * Follows the JS8Call listener's status line from datagram to shown text. readJs8Message decodes
 * the datagram, js8LineAfter derives the next line from the previous one and the message, and
 * js8StateText words it. The line is a plain value handed from step to step, so its content
 * depends on the order of messages.
 */
#include "sources/js8call/js8_line.h"

#include <gtest/gtest.h>

#include <string>

#include "system/worker_states.h"

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// read the caller still gets m.
Js8Message read(const std::string& datagram) {
    Js8Message m;
    EXPECT_TRUE(readJs8Message(datagram, m)) << datagram;
    return m;
}

// A run's line as messages come: what each one leaves on it.
TEST(Js8Line, WhatEachMessageLeavesOnTheLine) {
    const struct {
        const char* datagram;
        Js8State state;
        const wchar_t* detail;
    } steps[] = {
        {R"({"params":{"DIAL":0},"type":"RIG.FREQ"})", Js8State::kHeard, L"JS8Call"},
        {R"({"params":{"NAME":"JS8Call","VERSION":"2.2.1-devel"},"type":"PING"})", Js8State::kHeard,
         L"JS8Call 2.2.1-devel"},
        {R"({"params":{"DIAL":7078000},"type":"STATION.STATUS"})", Js8State::kHeard,
         L"JS8Call 2.2.1-devel"},
        {R"({"params":{"CALL":"QX7AB"},"type":"LOG.QSO"})", Js8State::kHeard, L"JS8Call 2.2.1-devel"},
        {R"({"type":"RX.ACTIVITY"})", Js8State::kHeard, L"JS8Call 2.2.1-devel"},
        {R"({"params":{"VERSION":"2.3.0"},"type":"PING"})", Js8State::kHeard, L"JS8Call 2.3.0"},
        {R"({"params":{"NAME":"JS8Call-improved"},"type":"PING"})", Js8State::kHeard,
         L"JS8Call-improved"},
        {R"({"params":{"NAME":7,"VERSION":[]},"type":"PING"})", Js8State::kHeard, L"JS8Call"},
    };
    Js8Line shown{Js8State::kListening, L"127.0.0.1:2242"};
    // The rows form one chain and cannot be reordered. The first message replaces the address with
    // the plain program name, and messages other than PING then keep the detail. Each PING
    // rebuilds it: one without a version drops the old version, and one without a usable name
    // falls back to "JS8Call".
    for (const auto& step : steps) {
        SCOPED_TRACE(step.datagram);
        shown = js8LineAfter(shown, read(step.datagram));
        EXPECT_EQ(shown.state, step.state);
        EXPECT_EQ(shown.detail, step.detail);
    }
}

TEST(Js8Line, APingsNameAndVersionAreCutToTheDetail) {
    const std::string name(300, 'N');
    const Js8Line line = js8LineAfter(Js8Line{}, read(R"({"type":"PING","params":{"NAME":")" + name + "\"}}"));
    EXPECT_EQ(line.detail, std::wstring(kJs8DetailUnits, L'N'));
    // Never inside a surrogate pair.
    std::string pairs;
    for (int i = 0; i < 40; ++i) pairs += "\\ud83d\\ude00";
    // The leading x puts every pair at an odd offset, so the even limit falls inside a pair and
    // the cut backs up by one unit.
    const Js8Line cut = js8LineAfter(Js8Line{}, read(R"({"type":"PING","params":{"NAME":"x)" + pairs + "\"}}"));
    EXPECT_EQ(cut.detail.size(), kJs8DetailUnits - 1);
}

// "Heard " is six units, so the longest text has kStateTextCapacity - 1. A state outside the enum
// reads as "Stopped".
TEST(Js8Line, StateTexts) {
    const struct {
        Js8State state;
        std::wstring detail;
        std::wstring text;
    } cases[] = {
        {Js8State::kListening, L"127.0.0.1:2242", L"Listening on 127.0.0.1:2242"},
        {Js8State::kListening, L"group 239.255.0.2:2242", L"Listening on group 239.255.0.2:2242"},
        {Js8State::kHeard, L"JS8Call 2.2.1-devel", L"Heard JS8Call 2.2.1-devel"},
        {Js8State::kError, L"cannot bind 127.0.0.1:2242", L"Error: cannot bind 127.0.0.1:2242"},
        {Js8State::kStopped, L"JS8Call", L"Stopped"},
        {Js8State::kFailed, L"", kWorkerFailedText},
        {static_cast<Js8State>(9), L"x", L"Stopped"},
        {Js8State::kHeard, std::wstring(500, L'X'), L"Heard " + std::wstring(kStateTextCapacity - 7, L'X')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(js8StateText(Js8Line{c.state, c.detail}), c.text) << static_cast<int>(c.state);
    }
}

}  // namespace
