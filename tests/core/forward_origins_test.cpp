#include "sources/forward_origins.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

const uint32_t kLan = ip(192, 168, 1, 20);       // this PC's, from the start
const uint32_t kLater = ip(10, 8, 0, 5);         // this PC's since a VPN came up
const uint32_t kOtherPc = ip(192, 168, 1, 21);

struct OriginCase {
    const char* what;
    uint32_t address;
    int32_t port;
    bool forwardedHere;
};

// Forward sockets on 50001 and 50002; this PC has kLan and kLater.
const OriginCase kOriginCases[] = {
    {"a forward socket's port on loopback", ip(127, 0, 0, 1), 50001, true},
    {"another forward socket, another of 127/8", ip(127, 4, 5, 6), 50002, true},
    {"a forward socket's port on this PC's LAN address", kLan, 50001, true},
    {"on an address this PC had only later", kLater, 50002, true},
    {"the same port from another PC", kOtherPc, 50001, false},
    {"a port that is no forward socket's, loopback", ip(127, 0, 0, 1), 50003, false},
    {"a port that is no forward socket's, this PC", kLan, 2237, false},
    {"a stranger", ip(203, 0, 113, 9), 2237, false},
};

class ForwardOriginRule : public testing::TestWithParam<OriginCase> {};

TEST_P(ForwardOriginRule, OnlyAForwardSocketsPortFromThisPcIsOurs) {
    const OriginCase& c = GetParam();
    ForwardOrigins origins;
    addForwardOrigin(origins, 50001);
    addForwardOrigin(origins, 50002);
    int asked = 0;
    auto isThisPc = [&asked](uint32_t address) {
        ++asked;
        return address == kLan || address == kLater;
    };
    EXPECT_EQ(isForwardedHere(origins, c.address, c.port, 1000, isThisPc), c.forwardedHere) << c.what;
    // Asked again soon after: the same answer, and no address is looked up twice.
    const int askedFirst = asked;
    EXPECT_EQ(isForwardedHere(origins, c.address, c.port, 1500, isThisPc), c.forwardedHere) << c.what;
    EXPECT_EQ(asked, askedFirst) << c.what;
    EXPECT_LE(asked, 1) << c.what;
    // Nobody asks about a port that is no forward socket's, or about loopback.
    if (c.port > 50002 || c.port < 50001 || (c.address >> 24) == 127) {
        EXPECT_EQ(asked, 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, ForwardOriginRule, testing::ValuesIn(kOriginCases));

TEST(ForwardOrigins, AClosedSocketsPortIsAStrangersAgainAndASharedPortCountsEachSocket) {
    ForwardOrigins origins;
    auto never = [](uint32_t) { return false; };
    addForwardOrigin(origins, 50001);
    addForwardOrigin(origins, 50001);  // closed and its port taken again before the first went
    removeForwardOrigin(origins, 50001);
    EXPECT_TRUE(isForwardedHere(origins, ip(127, 0, 0, 1), 50001, 0, never));
    removeForwardOrigin(origins, 50001);
    EXPECT_FALSE(isForwardedHere(origins, ip(127, 0, 0, 1), 50001, 0, never));
    removeForwardOrigin(origins, 50001);  // nothing left to remove: nothing happens
    EXPECT_TRUE(origins.ports.empty());
}

TEST(ForwardOrigins, KeepsABoundedListOfThisPcsAddresses) {
    ForwardOrigins origins;
    addForwardOrigin(origins, 50001);
    auto always = [](uint32_t) { return true; };
    for (uint32_t i = 0; i < 3 * kForwardOriginAddresses; ++i) {
        EXPECT_TRUE(isForwardedHere(origins, ip(10, 0, 0, 1) + i, 50001, 0, always));
    }
    EXPECT_EQ(origins.thisPc.size(), kForwardOriginAddresses);
    EXPECT_EQ(origins.thisPc.back(), ip(10, 0, 0, 1) + 3 * kForwardOriginAddresses - 1);
    auto never = [](uint32_t) { return false; };
    for (uint32_t i = 0; i < 3 * kForwardOriginAddresses; ++i) {
        EXPECT_FALSE(isForwardedHere(origins, ip(10, 1, 0, 1) + i, 50001, 0, never));
    }
    EXPECT_EQ(origins.otherPcs.size(), kForwardOriginAddresses);
}

// An address that was another PC's is asked about again once a while has passed: it may have
// become this PC's (a DHCP lease, a VPN), and then what comes from it at a forward socket's port
// is the program's own.
TEST(ForwardOrigins, AnAddressThatBecameThisPcsIsOursAfterTheRecheck) {
    ForwardOrigins origins;
    addForwardOrigin(origins, 50001);
    bool mine = false;
    int asked = 0;
    auto isThisPc = [&](uint32_t) {
        ++asked;
        return mine;
    };
    EXPECT_FALSE(isForwardedHere(origins, kLater, 50001, 10'000, isThisPc));
    mine = true;
    EXPECT_FALSE(isForwardedHere(origins, kLater, 50001, 10'000 + kForwardOriginRecheckMilliseconds - 1,
                                 isThisPc));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(isForwardedHere(origins, kLater, 50001, 10'000 + kForwardOriginRecheckMilliseconds,
                                isThisPc));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(isForwardedHere(origins, kLater, 50001, 90'000, isThisPc));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(origins.otherPcs.empty());
}

// Listeners asking while forwarders open and close their sockets, under the sanitizers.
TEST(ForwardOrigins, ListenersAndForwardersAtOnce) {
    ForwardOrigins origins;
    addForwardOrigin(origins, 40000);
    auto lan = [](uint32_t address) { return address == kLan; };
    std::thread forwarders([&] {
        for (int i = 0; i < 20000; ++i) {
            addForwardOrigin(origins, 50000 + i % 7);
            removeForwardOrigin(origins, 50000 + i % 7);
        }
    });
    int ours = 0;
    for (int i = 0; i < 20000; ++i) {
        ours += isForwardedHere(origins, i % 2 ? kLan : kOtherPc, 40000, i, lan) ? 1 : 0;
        isForwardedHere(origins, kLan, 50000 + i % 7, i, lan);
    }
    forwarders.join();
    EXPECT_EQ(ours, 10000);
    EXPECT_EQ(origins.ports, std::vector<int32_t>{40000});
}

}  // namespace
