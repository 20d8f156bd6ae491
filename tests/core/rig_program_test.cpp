// The rig page's program choice: the default ports and the port field's swap when the program
// changes.
#include "settings/rig_program.h"

#include <gtest/gtest.h>

namespace {

TEST(RigProgram, DefaultPortsAndValuesOutOfRange) {
    EXPECT_EQ(rigProgramDefaultPort(kRigProgramHrd), 7809);
    EXPECT_EQ(rigProgramDefaultPort(kRigProgramRigctld), 4532);
    EXPECT_EQ(rigProgramDefaultPort(kRigProgramFlrig), 12345);
    EXPECT_EQ(rigProgramDefaultPort(kRigProgramFlex), 4992);
    EXPECT_EQ(rigProgramDefaultPort(kRigProgramCount), 7809);
    EXPECT_EQ(rigProgramDefaultPort(-1), 7809);
    EXPECT_EQ(rigProgramOf(2), kRigProgramFlrig);
    EXPECT_EQ(rigProgramOf(7), kRigProgramHrd);
}

TEST(RigProgram, NamesAndApps) {
    const struct {
        int32_t program;
        const wchar_t* name;
        const wchar_t* app;
    } cases[] = {
        {kRigProgramHrd, L"HRD", L"HRD"},
        {kRigProgramRigctld, L"rigctld", L"Hamlib"},
        {kRigProgramFlrig, L"FLRig", L"FLRig"},
        {kRigProgramFlex, L"FlexRadio", L"SmartSDR"},
        {kRigProgramCount, L"HRD", L"HRD"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(rigProgramName(c.program), c.name) << c.program;
        EXPECT_STREQ(rigProgramApp(c.program), c.app) << c.program;
    }
}

// A port the operator chose stays; the default of the program left behind never does.
TEST(RigProgram, PortFollowsTheProgramOnlyFromTheOldDefault) {
    const struct {
        int32_t from;
        int32_t to;
        const wchar_t* typed;
        const wchar_t* after;
    } cases[] = {
        {kRigProgramHrd, kRigProgramRigctld, L"7809", L"4532"},
        {kRigProgramHrd, kRigProgramFlrig, L"7809", L"12345"},
        {kRigProgramRigctld, kRigProgramFlrig, L"4532", L"12345"},
        {kRigProgramFlrig, kRigProgramHrd, L"12345", L"7809"},
        {kRigProgramRigctld, kRigProgramHrd, L"4532", L"7809"},
        {kRigProgramFlrig, kRigProgramRigctld, L" 12345 ", L"4532"},
        {kRigProgramHrd, kRigProgramFlex, L"7809", L"4992"},
        {kRigProgramFlex, kRigProgramFlrig, L"4992", L"12345"},
        {kRigProgramFlex, kRigProgramHrd, L"4993", L"4993"},
        // Chosen by the operator, or another program's default: kept as typed.
        {kRigProgramHrd, kRigProgramRigctld, L"7810", L"7810"},
        {kRigProgramHrd, kRigProgramFlrig, L"4532", L"4532"},
        {kRigProgramRigctld, kRigProgramFlrig, L"7809", L"7809"},
        {kRigProgramFlrig, kRigProgramHrd, L"", L""},
        {kRigProgramFlrig, kRigProgramHrd, L"012345", L"012345"},
        {kRigProgramHrd, kRigProgramRigctld, L"7809x", L"7809x"},
        // No change of program, or a value that is none: the field stays.
        {kRigProgramRigctld, kRigProgramRigctld, L"4532", L"4532"},
        {9, kRigProgramHrd, L"7809", L"7809"},
        {9, kRigProgramFlrig, L"7809", L"12345"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portAfterProgramChange(c.from, c.to, c.typed), c.after)
            << c.from << " -> " << c.to << " with " << testing::PrintToString(std::wstring(c.typed));
    }
}

}  // namespace
