// A FlexRadio connection from the client's side, bytes in and commands out: the lines however
// TCP splits them, the bound on a line, the set-up's replies (a refused subscription among
// them), the radio's model, the pings and the slices the status lines leave.
#include "sources/rig/flex/flex_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::vector<std::string>& pieces, FlexLine& last) {
    FlexLineBuffer buffer;
    std::vector<std::string> lines;
    last = FlexLine::kWaiting;
    for (const std::string& piece : pieces) {
        appendFlexBytes(buffer, piece);
        std::string line;
        while ((last = takeFlexLine(buffer, line)) == FlexLine::kLine) lines.push_back(line);
        if (last == FlexLine::kTooLong) break;
    }
    return lines;
}

TEST(FlexLines, WholeLinesHoweverTheBytesAreSplit) {
    const std::string longest(kFlexMaxLine, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        FlexLine last;
    };
    const std::vector<Case> cases = {
        {"one piece", {"V1.4.0.0\nH12AB\n"}, {"V1.4.0.0", "H12AB"}, FlexLine::kWaiting},
        {"CR LF", {"V1.4.0.0\r\nH12AB\r\n"}, {"V1.4.0.0", "H12AB"}, FlexLine::kWaiting},
        {"split inside a line", {"S0|slice 0 RF_fre", "quency=14.074", "000 mode=USB\nR1|0|\n"},
         {"S0|slice 0 RF_frequency=14.074000 mode=USB", "R1|0|"}, FlexLine::kWaiting},
        {"split between CR and LF", {"R1|0|\r", "\n"}, {"R1|0|"}, FlexLine::kWaiting},
        {"a line not ended yet", {"R1|0|\nR2|0"}, {"R1|0|"}, FlexLine::kWaiting},
        {"empty lines", {"\n\r\nR1|0|\n"}, {"", "", "R1|0|"}, FlexLine::kWaiting},
        {"the longest line", {longest + "\r\n"}, {longest}, FlexLine::kWaiting},
        {"the longest line, its end to come", {longest + "\r"}, {}, FlexLine::kWaiting},
        {"one byte too long, ended", {longest + "y\n"}, {}, FlexLine::kTooLong},
        {"too long, its end not come", {"R1|0|\n", longest, "yz"}, {"R1|0|"}, FlexLine::kTooLong},
    };
    for (const Case& c : cases) {
        FlexLine last = FlexLine::kWaiting;
        EXPECT_EQ(linesOf(c.pieces, last), c.lines) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

// The radio's side of a connection, and what the client makes of it.
const char kGreeting[] = "V1.4.0.0\nH6F1B2C3D\n";

struct Transcript {
    const char* name;
    std::string radio;  // everything the radio sends after the set-up's commands went out
    bool setUp;         // every set-up command answered
    bool refused;
    bool failed;
    std::string why;
    std::wstring model;
    int64_t hertz;
    std::wstring mode;
};

const std::vector<Transcript> kTranscripts = {
    {"a radio with one slice",
     "S6F1B2C3D|slice 0 in_use=1 RF_frequency=14.074000 mode=DIGU tx=1 active=1\n"
     "R1|0|\nR2|0|\nS6F1B2C3D|interlock state=READY\n"
     "R3|0|model=\"FLEX-6600\",chassis_serial=\"1234-5678\",name=\"Shack\"\nR4|0|\n",
     true, false, false, "", L"FLEX-6600", 14074000, L"DIGU"},
    {"replies in another order, a status line between",
     "R4|0|\nR3|0|model=\"FLEX-8600\"\nS0|slice 1 in_use=1 RF_frequency=7.030 mode=CW active=1\n"
     "R2|0|\nR1|0|\n",
     true, false, false, "", L"FLEX-8600", 7030000, L"CW"},
    {"no slices", "R1|0|\nR2|0|\nR3|0|model=\"FLEX-6400\"\nR4|0|\n", true, false, false, "",
     L"FLEX-6400", 0, L""},
    {"info refused: no model", "R1|0|\nR2|0|\nR3|50000016|Malformed Command\nR4|0|\n", true, false,
     false, "", L"", 0, L""},
    {"keepalive refused: no matter", "R1|0|\nR2|0|\nR3|0|model=\"FLEX-6300\"\nR4|5000002C|\n", true,
     false, false, "", L"FLEX-6300", 0, L""},
    {"a subscription refused", "R1|0|\nR2|500000A3|Invalid subscription object name\n", false, true,
     false, "the radio refused \"sub tx all\" (error 500000A3)", L"", 0, L""},
    {"both refused: the first is named", "R1|50000001|\nR2|500000A3|\n", false, true, false,
     "the radio refused \"sub slice all\" (error 50000001)", L"", 0, L""},
    {"a reply to nothing asked", "R77|0|\nR1|0|\nR2|0|\nR3|0|\n", false, false, false, "", L"", 0, L""},
    {"a line past the bound", "R1|0|\n" + std::string(kFlexMaxLine + 2, 'S'), false, false, true,
     "a line longer than 4096 bytes", L"", 0, L""},
};

// The transcript fed in pieces of every size from one byte up: the outcome never depends on
// how TCP split it.
TEST(FlexClient, SetUpTranscriptsInPiecesOfEverySize) {
    for (const Transcript& t : kTranscripts) {
        for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(64), size_t(100000)}) {
            SCOPED_TRACE(std::string(t.name) + ", pieces of " + std::to_string(piece));
            FlexClient client;
            FlexFeed greeted = feedFlex(client, kGreeting);
            EXPECT_FALSE(greeted.failed || greeted.refused);
            EXPECT_TRUE(flexGreeted(client));
            EXPECT_EQ(flexSetUpCommands(client),
                      "C1|sub slice all\nC2|sub tx all\nC3|info\nC4|keepalive enable\n");
            EXPECT_STREQ(flexUnanswered(client), "sub slice all");
            bool refused = false;
            bool failed = false;
            std::string why;
            for (size_t at = 0; at < t.radio.size() && !failed; at += piece) {
                const FlexFeed feed = feedFlex(client, std::string_view(t.radio).substr(at, piece));
                if (feed.refused && !refused) {
                    refused = true;
                    why = feed.why;
                }
                if (feed.failed) {
                    failed = true;
                    why = feed.why;
                }
                EXPECT_FALSE(feed.pingAnswered);
            }
            EXPECT_EQ(flexUnanswered(client) == nullptr, t.setUp);
            EXPECT_EQ(refused, t.refused);
            EXPECT_EQ(failed, t.failed);
            EXPECT_EQ(why, t.why);
            EXPECT_EQ(client.radio, t.model);
            const FlexReading reading = flexReadingOf(client.slices);
            EXPECT_EQ(reading.hertz, t.hertz);
            EXPECT_EQ(reading.mode, t.mode);
        }
    }
}

TEST(FlexClient, GreetingNeedsBothLines) {
    const struct {
        const char* bytes;
        bool greeted;
    } cases[] = {
        {"V1.4.0.0\nH6F1B2C3D\n", true},
        {"H6F1B2C3D\nV1.4.0.0\n", true},
        {"V1.4.0.0\n", false},
        {"V1.4.0.0\nH6F1B2C3D", false},
        {"M10000001|hello\nH1\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        FlexClient client;
        feedFlex(client, c.bytes);
        EXPECT_EQ(flexGreeted(client), c.greeted) << c.bytes;
    }
}

// Each ping has a sequence of its own after the set-up's; only its own reply answers it.
TEST(FlexClient, PingsAndTheirReplies) {
    FlexClient client;
    feedFlex(client, kGreeting);
    flexSetUpCommands(client);
    feedFlex(client, "R1|0|\nR2|0|\nR3|0|model=\"FLEX-6600\"\nR4|0|\n");
    ASSERT_EQ(flexUnanswered(client), nullptr);
    EXPECT_EQ(client.ping, 0u);

    EXPECT_EQ(flexPingCommand(client), "C5|ping\n");
    EXPECT_EQ(client.ping, 5u);
    // An old set-up reply again, and a status line: no answer to the ping.
    EXPECT_FALSE(feedFlex(client, "R4|0|\nS0|slice 0 RF_frequency=14.2\n").pingAnswered);
    EXPECT_EQ(client.ping, 5u);
    const FlexFeed answered = feedFlex(client, "R5|0|\n");
    EXPECT_TRUE(answered.pingAnswered);
    EXPECT_EQ(client.ping, 0u);
    // Its reply twice is one answer.
    EXPECT_FALSE(feedFlex(client, "R5|0|\n").pingAnswered);

    EXPECT_EQ(flexPingCommand(client), "C6|ping\n");
    // A non-zero code still shows the radio is there.
    EXPECT_TRUE(feedFlex(client, "R6|50000016|\n").pingAnswered);
    // The status line between the pings moved the slice.
    EXPECT_EQ(flexReadingOf(client.slices).hertz, 14200000);
}

}  // namespace
