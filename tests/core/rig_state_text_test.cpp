/*
 * Checks the status text that rigStateText builds from a program, a state, a radio text and a
 * host. One table runs the states that take their wording from the program or the radio text, and
 * a second test covers the host that does not resolve and the longest text allowed. The radio text
 * has two uses: the radio's name while connected, and the program's own words when it refused.
 */
#include "sources/rig/rig_state_text.h"

#include <gtest/gtest.h>

#include "settings/rig_program.h"
#include "system/worker_states.h"

namespace {

TEST(RigStateText, RigStateTexts) {
    struct Case {
        int32_t program;
        RigState state;
        const wchar_t* radio;
        const wchar_t* text;
    };
    // HRD keeps the dash even when the radio's name is empty, while the other programs then show
    // "Connected" alone. A state outside the enum, here 9, reads as "Stopped".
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
        {kRigProgramRigctld, RigState::kFailed, L"", L"Error: stopped after an internal failure"},
        {kRigProgramFlex, RigState::kConnected, L"FLEX-6600", L"Connected \u2014 FLEX-6600"},
        {kRigProgramFlex, RigState::kConnected, L"", L"Connected"},
        {kRigProgramFlex, RigState::kNotReachable, L"", L"FlexRadio not reachable \u2014 retrying"},
        // What the program refused, as the poller gave it.
        {kRigProgramFlex, RigState::kRefused, L"the radio refused \"sub slice all\" (error 500000A3)",
         L"Error: the radio refused \"sub slice all\" (error 500000A3)"},
    };
    for (const Case& c : cases) {
        // The host is the same for the whole table and turns up in no expected text: only
        // kCannotResolve shows it.
        EXPECT_EQ(rigStateText(c.program, c.state, c.radio, L"127.0.0.1"), c.text)
            << c.program << " " << static_cast<int>(c.state);
    }
}

// A name that does not resolve is named as the field holds it, trimmed, for every program.
TEST(RigStateText, HostThatCannotBeResolved) {
    for (const int32_t program :
         {kRigProgramHrd, kRigProgramRigctld, kRigProgramFlrig, kRigProgramFlex}) {
        EXPECT_EQ(rigStateText(program, RigState::kCannotResolve, L"", L" no-such-host.invalid "),
                  L"Error: cannot resolve no-such-host.invalid");
        EXPECT_EQ(rigStateText(program, RigState::kCannotResolve, L"", L"shack-pc"),
                  L"Error: cannot resolve shack-pc");
    }
    // Uncut, this would be the 22 characters of "Error: cannot resolve " and 300 more, 322 in all.
    const std::wstring text =
        rigStateText(kRigProgramFlrig, RigState::kCannotResolve, L"", std::wstring(300, L'n'));
    EXPECT_EQ(text.size(), kStateTextCapacity - 1);
    // A refusal is cut in the same way. Its uncut text is 7 + 300 = 307 characters, so a capacity
    // above 308 would need longer input here.
    EXPECT_EQ(rigStateText(kRigProgramFlex, RigState::kRefused, std::wstring(300, L'r'), L"").size(),
              kStateTextCapacity - 1);
}

}  // namespace
