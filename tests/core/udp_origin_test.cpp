// Which senders a group listener counts as this PC, which ignored senders the log names, and
// that WSJT-X's and JS8Call's listeners follow the one rule with a box each.
#include "sources/udp_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_convert.h"
#include "settings/settings.h"
#include "ui/control_ids.h"
#include "ui/layout_table.h"

namespace {

constexpr uint32_t address(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

TEST(UdpOrigin, LoopbackAndOwnInterfacesAreThisPc) {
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

TEST(UdpOrigin, EachOtherAddressIsNamedOnce) {
    IgnoredOrigins origins;
    const uint32_t a = address(192, 168, 1, 21), b = address(192, 168, 1, 22);
    EXPECT_EQ(ignoredOriginLine(origins, a), IgnoredOriginLine::kFirst);
    EXPECT_EQ(ignoredOriginLine(origins, a), IgnoredOriginLine::kNone);
    EXPECT_EQ(ignoredOriginLine(origins, b), IgnoredOriginLine::kFirst);
    EXPECT_EQ(ignoredOriginLine(origins, a), IgnoredOriginLine::kNone);
    EXPECT_EQ(ignoredOriginLine(origins, b), IgnoredOriginLine::kNone);
}

TEST(UdpOrigin, ASprayOfSendersIsNamedUpToTheLimitThenOnceMore) {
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

// A group listener takes only this PC's datagrams unless its box is ticked; a unicast one takes
// every sender's. The first refusal from each address names the listener's own box.
TEST(UdpOrigin, EachListenerRefusesOtherPcsOfAGroupUntilItsBoxIsTicked) {
    const std::vector<uint32_t> own = {address(192, 168, 1, 20)};
    const uint32_t other = address(192, 168, 1, 21);
    const struct {
        const char* program;
        bool group;
        bool otherPcs;
        bool refused;
    } cases[] = {
        {"WSJT-X", true, false, true},    {"JS8Call", true, false, true},
        {"WSJT-X", true, true, false},    {"JS8Call", true, true, false},
        {"WSJT-X", false, false, false},  {"JS8Call", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.program) + (c.group ? " group" : " unicast") +
                                  (c.otherPcs ? " ticked" : "");
        OriginRule rule = originRuleFor(c.program, c.group, c.otherPcs);
        IgnoredOriginLine line = IgnoredOriginLine::kFirst;
        EXPECT_FALSE(refusedOrigin(rule, own, address(127, 0, 0, 1), line)) << where;
        EXPECT_FALSE(refusedOrigin(rule, own, own[0], line)) << where;
        EXPECT_EQ(line, IgnoredOriginLine::kNone) << where;
        EXPECT_EQ(refusedOrigin(rule, own, other, line), c.refused) << where;
        if (!c.refused) continue;
        const std::string program = c.program;
        EXPECT_EQ(ignoredOriginText(rule, line, "192.168.1.21:2237"),
                  program + " listener ignored a datagram from another PC, 192.168.1.21:2237: to "
                  "take " + program + " messages from other PCs, tick \"Also take " + program +
                  " messages from other PCs\" on the WSJT-X / JS8Call page and save (said once "
                  "for each address)") << where;
        EXPECT_TRUE(refusedOrigin(rule, own, other, line)) << where;
        EXPECT_EQ(ignoredOriginText(rule, line, "192.168.1.21:2237"), "") << where;
    }
}

// The log names each box as the page shows it, beside the setting it saves.
TEST(UdpOrigin, TheLogNamesTheBoxOnThePage) {
    const struct {
        const char* program;
        int id;
        bool Settings::*setting;
    } boxes[] = {{"WSJT-X", kIdWsjtxOtherPcs, &Settings::wsjtxOtherPcs},
                 {"JS8Call", kIdJs8callOtherPcs, &Settings::js8callOtherPcs}};
    const std::vector<ControlEntry> layout = mainWindowLayout(L"https://corvanta.example");
    Settings s;
    for (const auto& box : boxes) {
        const ControlEntry* found = nullptr;
        for (const ControlEntry& c : layout) {
            if (c.id == box.id) found = &c;
        }
        ASSERT_NE(found, nullptr) << box.program;
        EXPECT_EQ(found->text, utf8ToWide(otherPcsBoxText(box.program)));
        EXPECT_EQ(&found->setting.flag(s), &(s.*box.setting)) << box.program;
    }
}

}  // namespace
