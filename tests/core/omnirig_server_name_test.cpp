// The program a COM class's LocalServer32 value starts, looked for by its file name.
#include "sources/rig/omnirig/omnirig_server_name.h"

#include <gtest/gtest.h>

namespace {

// An unquoted path may contain blanks, so it cannot be cut at the first one: C:\Program Files
// would end after C:\Program. The name begins after the last slash of either kind and keeps its
// case. A missing closing quote is tolerated, but .exe with nothing before it gives an empty name.
TEST(OmnirigServerName, TheExeFileNameOfALocalServerValue) {
    const struct {
        const wchar_t* value;
        const wchar_t* name;
    } cases[] = {
        {L"\"C:\\Program Files (x86)\\Afreet\\OmniRig\\OmniRig.exe\" /automation", L"OmniRig.exe"},
        {L"C:\\Program Files (x86)\\Afreet\\OmniRig\\OmniRig.exe /automation", L"OmniRig.exe"},
        {L"C:\\Program Files\\Afreet\\OmniRig\\OMNIRIG.EXE", L"OMNIRIG.EXE"},
        {L"  C:/tools/fake_omnirig.exe -Embedding", L"fake_omnirig.exe"},
        {L"OmniRig.exe", L"OmniRig.exe"},
        {L"\"C:\\a b\\x.exe\"", L"x.exe"},
        // Nothing that names a program.
        {L"", L""},
        {L"   ", L""},
        {L"\"C:\\OmniRig\\OmniRig.dll\"", L""},
        {L"C:\\OmniRig\\", L""},
        {L"\"C:\\OmniRig\\OmniRig.exe", L"OmniRig.exe"},
        {L".exe", L""},
    };
    for (const auto& c : cases) {
        // PrintToString puts the value between quotes, so a failing case made of blanks can still
        // be recognised.
        EXPECT_EQ(localServerExeName(c.value), c.name) << testing::PrintToString(std::wstring(c.value));
    }
}

TEST(OmnirigServerName, NamesCompareWithoutCase) {
    EXPECT_TRUE(sameExeName(L"OmniRig.exe", L"omnirig.EXE"));
    EXPECT_FALSE(sameExeName(L"OmniRig.exe", L"OmniRig2.exe"));
    EXPECT_FALSE(sameExeName(L"OmniRig.exe", L""));
    // Two empty names count as equal, so an empty result of localServerExeName has to be sorted
    // out before comparing if it is not to match another empty name.
    EXPECT_TRUE(sameExeName(L"", L""));
}

}  // namespace
