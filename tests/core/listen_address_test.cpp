/*
 * Pins down the rules for a listen address and port taken from user input. listenAddressText trims
 * the typed text, and parseListenAddress then accepts strict dotted IPv4 only, so the trimming has
 * to come first: the parser refuses the very blanks the trimmer removes. isListenPort and
 * isMulticastGroup judge the resulting numbers, the latter on the parser's own output, so both
 * must agree that the first octet is the highest byte.
 */
#include "settings/listen_address.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ListenAddress, TypedTextLosesBlanksAtBothEnds) {
    EXPECT_EQ(listenAddressText(L"127.0.0.1 "), L"127.0.0.1");
    EXPECT_EQ(listenAddressText(L" \t127.0.0.1\r\n"), L"127.0.0.1");
    EXPECT_EQ(listenAddressText(L"   "), L"");
    // A blank inside the text stays, so two numbers never merge into 12.
    EXPECT_EQ(listenAddressText(L"1 2"), L"1 2");
}

TEST(ListenAddress, OnlyDottedIpv4IsBound) {
    struct Case {
        const wchar_t* text;
        bool valid;
        uint32_t address;
    };
    const Case cases[] = {
        {L"0.0.0.0", true, 0},
        {L"127.0.0.1", true, 0x7f000001u},
        {L"255.255.255.255", true, 0xffffffffu},
        {L"192.168.10.200", true, 0xc0a80ac8u},
        {L"", false, 0},
        {L"localhost", false, 0},
        {L"256.1.1.1", false, 0},
        {L"1.2.3", false, 0},
        {L"1.2.3.4.5", false, 0},
        {L"1.2.3.", false, 0},
        {L".1.2.3", false, 0},
        {L"1..2.3", false, 0},
        {L"127.0.0.1 ", false, 0},
        {L" 127.0.0.1", false, 0},
        {L"127.0.0.01", false, 0},
        {L"010.0.0.1", false, 0},
        {L"1.2.3.1000", false, 0},
        {L"1.2.3.4x", false, 0},
        {L"+1.2.3.4", false, 0},
        {L"::1", false, 0},
        {L"0x7f.0.0.1", false, 0},
        {L"2130706433", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t address = 0xdeadbeefu;
        EXPECT_EQ(parseListenAddress(c.text, address), c.valid) << c.text;
        EXPECT_EQ(address, c.valid ? c.address : 0xdeadbeefu) << c.text;
    }
}

TEST(ListenAddress, PortsOutside1To65535AreRefused) {
    // The ports are 32 bits wide so that values which would wrap in 16 bits can be tried: 70000
    // would turn into 4464, itself a valid port.
    const struct {
        int32_t port;
        bool valid;
    } cases[] = {{1, true},      {4464, true},  {65535, true}, {0, false},
                 {65536, false}, {70000, false}, {-1, false},  {INT32_MIN, false}};
    for (const auto& c : cases) EXPECT_EQ(isListenPort(c.port), c.valid) << c.port;
}

TEST(ListenAddress, MulticastGroupsAre224To239) {
    const struct {
        const wchar_t* text;
        bool group;
    } cases[] = {
        {L"223.255.255.255", false}, {L"224.0.0.0", true},     {L"224.0.0.1", true},
        {L"239.255.0.1", true},      {L"239.255.255.255", true}, {L"240.0.0.0", false},
        {L"127.0.0.1", false},       {L"0.0.0.0", false},      {L"255.255.255.255", false},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        // Stops at a text that does not parse, since the group check would otherwise judge the
        // initial 0.
        ASSERT_TRUE(parseListenAddress(c.text, address)) << c.text;
        EXPECT_EQ(isMulticastGroup(address), c.group) << c.text;
    }
}

}  // namespace
