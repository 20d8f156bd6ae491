// The rig page's host field as the poller reads it.
#include "sources/rig/rig_host.h"

#include <gtest/gtest.h>

namespace {

// A blank field stands for this PC, a dotted address is read into a number, and other text is left
// for a lookup, except names under "invalid".
TEST(RigHost, AddressesNamesAndTheDomainThatResolvesNowhere) {
    const struct {
        const wchar_t* typed;
        RigHostKind kind;
        uint32_t address;
        const wchar_t* name;
    } cases[] = {
        {L"", RigHostKind::kAddress, 0x7F000001, L"127.0.0.1"},
        {L"  \t", RigHostKind::kAddress, 0x7F000001, L"127.0.0.1"},
        {L"127.0.0.1", RigHostKind::kAddress, 0x7F000001, L"127.0.0.1"},
        {L" 192.168.1.20 ", RigHostKind::kAddress, 0xC0A80114, L"192.168.1.20"},
        {L"shack-pc", RigHostKind::kName, 0, L"shack-pc"},
        {L" localhost ", RigHostKind::kName, 0, L"localhost"},
        {L"rig.example.org", RigHostKind::kName, 0, L"rig.example.org"},
        // Not an address as the receiver reads one: left to the lookup, which may still know it.
        {L"192.168.001.020", RigHostKind::kName, 0, L"192.168.001.020"},
        {L"10.0.0", RigHostKind::kName, 0, L"10.0.0"},
        {L"no-such-host.invalid", RigHostKind::kNeverResolves, 0, L"no-such-host.invalid"},
        {L"Rig.INVALID.", RigHostKind::kNeverResolves, 0, L"Rig.INVALID."},
        {L"invalid", RigHostKind::kNeverResolves, 0, L"invalid"},
        {L"notinvalid", RigHostKind::kName, 0, L"notinvalid"},
        {L"invalid.example", RigHostKind::kName, 0, L"invalid.example"},
    };
    for (const auto& c : cases) {
        const RigHost host = rigHostOf(c.typed);
        // Printed quoted and escaped, so that a blank or tab row can still be told apart in a
        // failure.
        const std::string typed = testing::PrintToString(std::wstring(c.typed));
        EXPECT_EQ(host.kind, c.kind) << typed;
        EXPECT_EQ(host.address, c.address) << typed;
        EXPECT_EQ(host.name, c.name) << typed;
    }
}

}  // namespace
