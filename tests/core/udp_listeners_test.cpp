/*
 * Checks which other UDP listeners are reported for a given one: those switched on whose address
 * parses, each with its name, numeric address and port, and never the one asked about. A single
 * Settings object is changed step by step, so each expectation rests on all the lines above it.
 */
#include "settings/udp_listeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the order of the list, so the comparisons below also fix the order in which listeners are
// reported.
std::vector<std::wstring> names(const std::vector<OtherListener>& others) {
    std::vector<std::wstring> out;
    for (const OtherListener& other : others) out.push_back(other.name);
    return out;
}

// Which listeners each one is told of, as the settings switch them on and give their addresses.
TEST(UdpListeners, EachIsToldOfTheOthersThatAreOnWithTheirAddressAndPort) {
    Settings s = defaultSettings();
    s.loggerEnabled = true;
    s.loggerIp = L"0.0.0.0";
    s.loggerPort = 12060;
    s.wsjtxEnabled = true;
    s.wsjtxIp = L"239.255.0.1";
    s.wsjtxPort = 2237;
    s.js8callEnabled = false;
    const std::vector<OtherListener> besideLogger = otherUdpListeners(s, UdpListenerKind::kLogger);
    // An ASSERT, because the next lines index the list and must not run if it is empty.
    ASSERT_EQ(names(besideLogger), std::vector<std::wstring>{L"the WSJT-X listener"});
    EXPECT_EQ(besideLogger[0].listenAddress, 0xEFFF0001u);
    EXPECT_EQ(besideLogger[0].port, 2237);
    const std::vector<OtherListener> besideWsjtx = otherUdpListeners(s, UdpListenerKind::kWsjtx);
    ASSERT_EQ(names(besideWsjtx), std::vector<std::wstring>{L"the UDP receiver"});
    EXPECT_EQ(besideWsjtx[0].listenAddress, 0u);
    EXPECT_EQ(besideWsjtx[0].port, 12060);
    EXPECT_EQ(names(otherUdpListeners(s, UdpListenerKind::kJs8call)),
              (std::vector<std::wstring>{L"the UDP receiver", L"the WSJT-X listener"}));
    // One switched on whose address does not parse starts no listener: nothing to refuse.
    s.js8callEnabled = true;
    s.js8callIp = L"js8.example";
    EXPECT_EQ(names(otherUdpListeners(s, UdpListenerKind::kLogger)),
              std::vector<std::wstring>{L"the WSJT-X listener"});
    s.js8callIp = L"127.0.0.1";
    s.js8callPort = 2242;
    const std::vector<OtherListener> all = otherUdpListeners(s, UdpListenerKind::kLogger);
    ASSERT_EQ(names(all), (std::vector<std::wstring>{L"the WSJT-X listener", L"the JS8Call listener"}));
    EXPECT_EQ(all[1].listenAddress, 0x7F000001u);
    EXPECT_EQ(all[1].port, 2242);
}

}  // namespace
