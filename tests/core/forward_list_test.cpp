/*
 * Checks how a typed list of forwarding addresses is read and which entries are turned down.
 * readForwardList takes the text and a description of the listener whose packets are passed on,
 * and returns the usable targets beside the refused entries with their reasons. The loop rule
 * behind some refusals is also tested directly through forwardLoopReason, first against the
 * listener itself and then against the program's other listeners. The last tests join the parts:
 * two listeners that forward to each other, and the one line of text that forwardRefusalLine makes
 * from the refusals.
 */
#include "settings/forward_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

const uint32_t kLan = ip(192, 168, 1, 20);
// The values are the listening address, its port, this PC's own addresses and the program's other
// listeners. Own addresses can stay empty here, because a listener on one fixed address is
// compared with that address alone.
const ForwardListener kOnLoopback{ip(127, 0, 0, 1), 2237, {}, {}};
// Address 0 means every interface. The listener then receives what is sent to any address of this
// PC, so the rule needs the list of those addresses.
const ForwardListener kOnEveryInterface{0, 12060, {ip(127, 0, 0, 1), kLan}, {}};
const ForwardListener kInGroup{ip(224, 0, 0, 1), 2237, {ip(127, 0, 0, 1), kLan}, {}};
const ForwardListener kOnLanAddress{kLan, 2242, {ip(127, 0, 0, 1), kLan}, {}};

// Cuts each wide character down to one byte, which is right for ASCII alone. It is used just for
// the messages of failed checks, never for a comparison.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct ListCase {
    const char* name;
    const wchar_t* typed;
    ForwardListener listener;
    // The accepted entries written back as text, in the order they were typed.
    std::vector<std::wstring> targets;
    // Each refused entry as typed and a word its reason must hold.
    std::vector<std::pair<std::wstring, std::wstring>> refused;
};

// The limit of four counts refused entries too: in "a bad entry still counts as one of four" the x
// uses up a place, so the fifth entry is refused although just three targets are in use. Blanks
// around an entry are dropped, but one inside a port, as in "1 2", makes the port invalid. Of two
// equal entries the first is kept and the second refused. A refusal does not stop the reading, so
// good entries after it are still used.
const ListCase kListCases[] = {
    {"empty", L"", kOnLoopback, {}, {}},
    {"blanks and empty entries are nothing", L"  , ,", kOnLoopback, {}, {}},
    {"one", L"127.0.0.1:2238", kOnLoopback, {L"127.0.0.1:2238"}, {}},
    {"four in the order typed, blanks around them", L" 10.0.0.9:2237 ,127.0.0.1:2238,192.168.1.7:5000, 224.0.0.2:2237 ",
     kOnLoopback, {L"10.0.0.9:2237", L"127.0.0.1:2238", L"192.168.1.7:5000", L"224.0.0.2:2237"}, {}},
    {"a fifth and a sixth", L"10.0.0.1:1,10.0.0.2:2,10.0.0.3:3,10.0.0.4:4,10.0.0.5:5,10.0.0.6:6",
     kOnLoopback, {L"10.0.0.1:1", L"10.0.0.2:2", L"10.0.0.3:3", L"10.0.0.4:4"},
     {{L"10.0.0.5:5", L"four"}, {L"10.0.0.6:6", L"four"}}},
    {"a bad entry still counts as one of four", L"x,10.0.0.2:2,10.0.0.3:3,10.0.0.4:4,10.0.0.5:5",
     kOnLoopback, {L"10.0.0.2:2", L"10.0.0.3:3", L"10.0.0.4:4"},
     {{L"x", L"address:port"}, {L"10.0.0.5:5", L"four"}}},
    {"no port", L"127.0.0.1", kOnLoopback, {}, {{L"127.0.0.1", L"address:port"}}},
    {"host name", L"localhost:2238", kOnLoopback, {}, {{L"localhost:2238", L"names"}}},
    {"leading zero, short address", L"127.0.0.01:2238,10.1:2238", kOnLoopback, {},
     {{L"127.0.0.01:2238", L"IPv4"}, {L"10.1:2238", L"IPv4"}}},
    {"IPv6", L"[::1]:2238", kOnLoopback, {}, {{L"[::1]:2238", L"IPv4"}}},
    {"ports out of range", L"10.0.0.1:0,10.0.0.1:65536,10.0.0.1:-5,10.0.0.1:", kOnLoopback, {},
     {{L"10.0.0.1:0", L"1-65535"}, {L"10.0.0.1:65536", L"1-65535"}, {L"10.0.0.1:-5", L"1-65535"},
      {L"10.0.0.1:", L"1-65535"}}},
    {"ports that are no number", L"10.0.0.1:22a, 10.0.0.1:0x10, 10.0.0.1:1 2", kOnLoopback, {},
     {{L"10.0.0.1:22a", L"1-65535"}, {L"10.0.0.1:0x10", L"1-65535"}, {L"10.0.0.1:1 2", L"1-65535"}}},
    {"highest port", L"10.0.0.1:65535", kOnLoopback, {L"10.0.0.1:65535"}, {}},
    {"nowhere to send", L"0.0.0.0:2238,255.255.255.255:2238", kOnLoopback, {},
     {{L"0.0.0.0:2238", L"no address"}, {L"255.255.255.255:2238", L"no address"}}},
    {"twice", L"10.0.0.1:5,10.0.0.1:5", kOnLoopback, {L"10.0.0.1:5"}, {{L"10.0.0.1:5", L"already"}}},
    {"a loop among good entries", L"10.0.0.1:5,127.0.0.1:2237,10.0.0.2:5", kOnLoopback,
     {L"10.0.0.1:5", L"10.0.0.2:5"}, {{L"127.0.0.1:2237", L"loop"}}},
};

class ForwardListReading : public testing::TestWithParam<ListCase> {};

TEST_P(ForwardListReading, TargetsInOrderAndEachRefusedEntryNamedWithItsReason) {
    const ListCase& c = GetParam();
    const ForwardList list = readForwardList(c.typed, c.listener);
    std::vector<std::wstring> targets;
    // Turning the targets back into text checks the address and port together and makes a failure
    // readable.
    for (const ForwardTarget& target : list.targets) targets.push_back(forwardTargetText(target));
    EXPECT_EQ(targets, c.targets);
    // Must hold before the loop, which uses the expected count as the index into the actual list.
    ASSERT_EQ(list.refused.size(), c.refused.size());
    for (size_t i = 0; i < c.refused.size(); ++i) {
        EXPECT_EQ(list.refused[i].entry, c.refused[i].first);
        // Looks for one telling word, so the rest of the message can be reworded without breaking
        // the test.
        EXPECT_NE(list.refused[i].why.find(c.refused[i].second), std::wstring::npos)
            << narrow(list.refused[i].why);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ForwardListReading, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             // Test names may hold just letters, digits and underscores, so "no
                             // port" becomes "no_port". Names must also stay unique after this
                             // change: two that differ only in punctuation would clash. The cast
                             // is needed because isalnum is undefined for negative characters.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

struct LoopCase {
    const char* what;
    ForwardListener listener;
    ForwardTarget target;
    bool loops;
};

const LoopCase kLoopCases[] = {
    {"own address and port", kOnLoopback, {ip(127, 0, 0, 1), 2237}, true},
    {"own address, another port", kOnLoopback, {ip(127, 0, 0, 1), 2238}, false},
    {"another loopback address: not bound there", kOnLoopback, {ip(127, 0, 0, 2), 2237}, false},
    {"a LAN address of this PC: not bound there", kOnLoopback, {kLan, 2237}, false},
    {"on every interface: loopback", kOnEveryInterface, {ip(127, 0, 0, 1), 12060}, true},
    {"on every interface: all of 127/8", kOnEveryInterface, {ip(127, 1, 2, 3), 12060}, true},
    {"on every interface: a LAN address of this PC", kOnEveryInterface, {kLan, 12060}, true},
    {"on every interface: another PC", kOnEveryInterface, {ip(192, 168, 1, 21), 12060}, false},
    {"on every interface: this PC, another port", kOnEveryInterface, {kLan, 12061}, false},
    {"in a group: the group at its port", kInGroup, {ip(224, 0, 0, 1), 2237}, true},
    {"in a group: the group at any port", kInGroup, {ip(224, 0, 0, 1), 9999}, true},
    {"in a group: another group", kInGroup, {ip(224, 0, 0, 2), 2237}, false},
    {"in a group: the port is bound on every interface", kInGroup, {ip(127, 0, 0, 1), 2237}, true},
    {"in a group: this PC's LAN address", kInGroup, {kLan, 2237}, true},
    {"in a group: another PC", kInGroup, {ip(192, 168, 1, 21), 2237}, false},
    {"on a LAN address: itself", kOnLanAddress, {kLan, 2242}, true},
    {"on a LAN address: loopback is not bound", kOnLanAddress, {ip(127, 0, 0, 1), 2242}, false},
};

class ForwardLoopRule : public testing::TestWithParam<LoopCase> {};

TEST_P(ForwardLoopRule, RefusesWhatWouldComeBackToTheListener) {
    const LoopCase& c = GetParam();
    const std::wstring why = forwardLoopReason(c.target, c.listener);
    // An empty reason means that the target may be used, so the text itself is the yes or no
    // answer.
    EXPECT_EQ(!why.empty(), c.loops) << c.what << ": " << narrow(why);
    if (c.loops) {
        EXPECT_NE(why.find(L"loop"), std::wstring::npos);
    }
}

// No name function is given, so these tests are numbered. The description in the failure message
// tells which case it was.
INSTANTIATE_TEST_SUITE_P(Listeners, ForwardLoopRule, testing::ValuesIn(kLoopCases));

// The logger receiver on every interface at 12060 beside the program's other listeners: the
// WSJT-X listener on loopback, the JS8Call listener in a group, and one on a LAN address.
const uint32_t kGroup = ip(239, 255, 0, 1);
// Each entry of the last list holds a name, an address and a port. The name is repeated in the
// reason shown to the user, so the cases below can tell which listener was matched. The four cover
// a loopback address, a group, a LAN address and every interface.
const ForwardListener kBesideOthers{0, 12060, {ip(127, 0, 0, 1), kLan},
                                    {{L"the WSJT-X listener", ip(127, 0, 0, 1), 2237},
                                     {L"the JS8Call listener", kGroup, 2242},
                                     {L"the third", kLan, 2300},
                                     {L"the fourth", 0, 2400}}};
// The WSJT-X listener on loopback, whose own rule needs none of this PC's addresses, beside the
// logger receiver on every interface: those are looked up for the logger's sake.
const ForwardListener kOnLoopbackBesideEverywhere{ip(127, 0, 0, 1), 2237, {ip(127, 0, 0, 1), kLan},
                                                  {{L"the UDP receiver", 0, 12060}}};

struct OtherCase {
    const char* what;
    ForwardListener listener;
    ForwardTarget target;
    const wchar_t* named;  // the other listener the reason names, or null when it is used
};

const OtherCase kOtherCases[] = {
    {"another listener's address and port", kBesideOthers, {ip(127, 0, 0, 1), 2237}, L"WSJT-X"},
    {"its address, another port", kBesideOthers, {ip(127, 0, 0, 1), 2238}, nullptr},
    {"its port on another loopback address: not bound there", kBesideOthers,
     {ip(127, 0, 0, 2), 2237}, nullptr},
    {"another listener's group at its port", kBesideOthers, {kGroup, 2242}, L"JS8Call"},
    {"that group at another port: nobody listens there", kBesideOthers, {kGroup, 2243}, nullptr},
    {"a group's port is bound on every interface: loopback", kBesideOthers,
     {ip(127, 0, 0, 9), 2242}, L"JS8Call"},
    {"a group's port is bound on every interface: this PC's LAN address", kBesideOthers,
     {kLan, 2242}, L"JS8Call"},
    {"a group's port at another PC", kBesideOthers, {ip(192, 168, 1, 21), 2242}, nullptr},
    {"one on a LAN address of this PC", kBesideOthers, {kLan, 2300}, L"third"},
    {"one on every interface, at loopback", kBesideOthers, {ip(127, 0, 0, 1), 2400}, L"fourth"},
    {"one on every interface, at this PC's LAN address", kBesideOthers, {kLan, 2400}, L"fourth"},
    {"one on every interface, another PC", kBesideOthers, {ip(10, 0, 0, 9), 2400}, nullptr},
    {"the logger's port from a listener on loopback", kOnLoopbackBesideEverywhere,
     {kLan, 12060}, L"UDP receiver"},
    {"no other listener on", kOnLoopback, {ip(127, 0, 0, 1), 12060}, nullptr},
};

class ForwardToAnotherListener : public testing::TestWithParam<OtherCase> {};

TEST_P(ForwardToAnotherListener, IsRefusedNamingIt) {
    const OtherCase& c = GetParam();
    const std::wstring why = forwardLoopReason(c.target, c.listener);
    // With nothing to name, the reason has to be completely empty, and the text checks below do
    // not apply.
    if (c.named == nullptr) {
        EXPECT_EQ(why, L"") << c.what;
        return;
    }
    // This fixed wording is the mark of a match with another listener. The name that follows is
    // checked separately.
    EXPECT_NE(why.find(L"loops back into this program: the "), std::wstring::npos) << c.what;
    EXPECT_NE(why.find(c.named), std::wstring::npos) << c.what << ": " << narrow(why);
}

INSTANTIATE_TEST_SUITE_P(Others, ForwardToAnotherListener, testing::ValuesIn(kOtherCases),
                         [](const testing::TestParamInfo<OtherCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// The answer is true as soon as the listener or one of the others is on every interface or in a
// group, since those receive on all of this PC's addresses. With fixed addresses alone the look-up
// is not needed.
TEST(ForwardToAnotherListener, ThisPcsAddressesAreNeededWhenAnyListenerIsOnEveryInterface) {
    EXPECT_FALSE(forwardRuleNeedsOwnAddresses(kOnLoopback));
    EXPECT_FALSE(forwardRuleNeedsOwnAddresses(kOnLanAddress));
    EXPECT_TRUE(forwardRuleNeedsOwnAddresses(kOnEveryInterface));
    EXPECT_TRUE(forwardRuleNeedsOwnAddresses(kInGroup));
    EXPECT_TRUE(forwardRuleNeedsOwnAddresses(kOnLoopbackBesideEverywhere));
    // A copy, so that the shared listener stays as it is for the other tests. It needs no own
    // addresses by itself, and the added group listener alone turns the answer to true.
    ForwardListener besideAGroup = kOnLoopback;
    besideAGroup.others.push_back({L"the JS8Call listener", kGroup, 2242});
    EXPECT_TRUE(forwardRuleNeedsOwnAddresses(besideAGroup));
}

// The crossed lists of two listeners are refused on both sides, and the line under each field
// names the other listener.
TEST(ForwardToAnotherListener, CrossedListsAreRefusedOnBothSides) {
    // The logger is on every interface and the WSJT-X listener on loopback, and each lists the
    // other. The first target in each text below leads to the other listener, while port 9000
    // belongs to neither and has to survive.
    const ForwardListener logger{0, 12060, {ip(127, 0, 0, 1)},
                                 {{L"the WSJT-X listener", ip(127, 0, 0, 1), 2237}}};
    const ForwardListener wsjtx{ip(127, 0, 0, 1), 2237, {ip(127, 0, 0, 1)},
                                {{L"the UDP receiver", 0, 12060}}};
    const ForwardList fromLogger = readForwardList(L"127.0.0.1:2237, 127.0.0.1:9000", logger);
    const ForwardList fromWsjtx = readForwardList(L"127.0.0.1:12060, 127.0.0.1:9000", wsjtx);
    // Both sizes are checked before the first elements are read, as reading from an empty list
    // would be undefined.
    ASSERT_EQ(fromLogger.targets.size(), 1u);
    ASSERT_EQ(fromWsjtx.targets.size(), 1u);
    EXPECT_EQ(fromLogger.targets[0].port, 9000);
    EXPECT_EQ(fromWsjtx.targets[0].port, 9000);
    EXPECT_EQ(forwardRefusalLine(fromLogger),
              L"Not used: \"127.0.0.1:2237\", loops back into this program: the WSJT-X listener");
    EXPECT_EQ(forwardRefusalLine(fromWsjtx),
              L"Not used: \"127.0.0.1:12060\", loops back into this program: the UDP receiver");
}

TEST(ForwardRefusalLine, EmptyWhenAllAreUsedElseTheFirstAndHowManyMore) {
    EXPECT_EQ(forwardRefusalLine(readForwardList(L"10.0.0.1:5", kOnLoopback)), L"");
    EXPECT_EQ(forwardRefusalLine(readForwardList(L"localhost:5", kOnLoopback)),
              L"Not used: \"localhost:5\", not an IPv4 address (names are not looked up)");
    // Three entries are refused for three different reasons. The line quotes the first with its
    // reason and counts the other two as "+2 more". With a single refusal, as in the check above,
    // no count is added.
    EXPECT_EQ(forwardRefusalLine(readForwardList(L"10.0.0.1:0, x, 127.0.0.1:2237", kOnLoopback)),
              L"Not used: \"10.0.0.1:0\", port must be 1-65535 (+2 more)");
}

}  // namespace
