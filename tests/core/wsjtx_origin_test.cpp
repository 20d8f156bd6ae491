// Which senders a WSJT-X group listener counts as this PC, and which ignored senders the log names.
#include "sources/wsjtx/wsjtx_origin.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t address(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

TEST(WsjtxOrigin, LoopbackAndOwnInterfacesAreThisPc) {
    const std::vector<uint32_t> own = {address(192, 168, 1, 20), address(10, 8, 0, 3)};
    struct Row {
        uint32_t from;
        bool ownPc;
    };
    const Row rows[] = {
        {address(127, 0, 0, 1), true},
        {address(127, 12, 0, 9), true},        // all of 127/8 is loopback
        {address(192, 168, 1, 20), true},
        {address(10, 8, 0, 3), true},          // a VPN's address is this PC's too
        {address(192, 168, 1, 21), false},     // the next PC on the LAN
        {address(10, 8, 0, 4), false},
        {address(128, 0, 0, 1), false},
        {address(0, 0, 0, 0), false},
        {address(255, 255, 255, 255), false},
    };
    for (const Row& row : rows) EXPECT_EQ(isOwnAddress(own, row.from), row.ownPc) << std::hex << row.from;
    // With no interface known, only loopback is this PC.
    EXPECT_TRUE(isOwnAddress({}, address(127, 0, 0, 1)));
    EXPECT_FALSE(isOwnAddress({}, address(192, 168, 1, 20)));
}

TEST(WsjtxOrigin, EachOtherAddressIsNamedOnce) {
    IgnoredOrigins origins;
    const uint32_t a = address(192, 168, 1, 21), b = address(192, 168, 1, 22);
    EXPECT_EQ(ignoredOriginLine(origins, a), IgnoredOriginLine::kFirst);
    EXPECT_EQ(ignoredOriginLine(origins, a), IgnoredOriginLine::kNone);
    EXPECT_EQ(ignoredOriginLine(origins, b), IgnoredOriginLine::kFirst);
    EXPECT_EQ(ignoredOriginLine(origins, a), IgnoredOriginLine::kNone);
    EXPECT_EQ(ignoredOriginLine(origins, b), IgnoredOriginLine::kNone);
}

TEST(WsjtxOrigin, ASprayOfSendersIsNamedUpToTheLimitThenOnceMore) {
    IgnoredOrigins origins;
    for (uint32_t i = 0; i < kLoggedOtherAddresses; ++i) {
        EXPECT_EQ(ignoredOriginLine(origins, address(10, 0, 0, 1) + i), IgnoredOriginLine::kFirst);
    }
    EXPECT_EQ(ignoredOriginLine(origins, address(10, 1, 0, 0)), IgnoredOriginLine::kNoMoreNamed);
    for (uint32_t i = 0; i < 1000; ++i) {
        EXPECT_EQ(ignoredOriginLine(origins, address(10, 2, 0, 0) + i), IgnoredOriginLine::kNone);
    }
    EXPECT_EQ(origins.logged.size(), kLoggedOtherAddresses);
    // Those named keep their single line.
    EXPECT_EQ(ignoredOriginLine(origins, address(10, 0, 0, 1)), IgnoredOriginLine::kNone);
}

}  // namespace
