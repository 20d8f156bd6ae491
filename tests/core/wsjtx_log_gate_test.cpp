// How often one WSJT-X sender's Heartbeats, versions and Close reach the log: one line a minute
// per sender, then a count of what was left out.
#include "sources/wsjtx/wsjtx_log_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int64_t kMinute = kWsjtxLogMinuteMilliseconds;

// One step: a line about a sender at a time (what the gate writes), or, with an empty who, the
// counts due at that time.
struct Step {
    int64_t at;
    std::string who;
    std::string line;
    std::vector<std::string> written;
};

std::string count(const std::string& about, int n, const std::string& last) {
    return "WSJT-X listener: " + std::to_string(n) + (n == 1 ? " more line" : " more lines") +
           " about " + about + " left out in the last minute, the last: " + last;
}

void run(const std::vector<Step>& steps) {
    WsjtxLogGate gate;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        std::vector<std::string> written;
        if (s.who.empty()) {
            written = takeDueWsjtxLogCounts(gate, s.at);
        } else if (std::optional<std::string> line = wsjtxLogLineFor(gate, s.who, s.line, s.at)) {
            written.push_back(*line);
        }
        EXPECT_EQ(written, s.written) << "step " << i;
    }
}

TEST(WsjtxLogGate, OneLineAMinutePerSenderThenACount) {
    const std::string a = "\"WSJT-X\"", b = "\"JTDX\"";
    run({
        {0, a, "A v1", {"A v1"}},
        {1, a, "A closed", {}},
        {2, a, "A v2", {}},
        // Another sender has a minute of its own.
        {3, b, "B v1", {"B v1"}},
        {kMinute - 1, "", "", {}},
        // A's minute ends with two lines left out; its next minute starts with the count.
        {kMinute, "", "", {count(a, 2, "A v2")}},
        {kMinute + 1, a, "A v1", {}},
        // B's minute ended with nothing left out: B is forgotten, and heard again at once.
        {kMinute + 3, "", "", {}},
        {kMinute + 4, b, "B closed", {"B closed"}},
        {2 * kMinute, "", "", {count(a, 1, "A v1")}},
        // A minute with nothing left out: the count stops, and the next line is written again.
        {3 * kMinute, "", "", {}},
        {3 * kMinute + 5, a, "A v3", {"A v3"}},
    });
}

TEST(WsjtxLogGate, AnEndedMinuteNotYetCountedCountsBeforeTheNextLine) {
    const std::string a = "\"WSJT-X\"";
    run({
        {0, a, "A v1", {"A v1"}},
        {10, a, "A v2", {}},
        // No timer ran: the next line finds the minute over and writes the count in its place.
        {kMinute + 10, a, "A v3", {count(a, 1, "A v2")}},
        {2 * kMinute + 10, "", "", {count(a, 1, "A v3")}},
        // Quiet: the next line is written once the minute has passed without one.
        {3 * kMinute + 20, a, "A v4", {"A v4"}},
    });
}

TEST(WsjtxLogGate, MadeUpIdsShareOneCount) {
    std::vector<Step> steps;
    for (size_t i = 0; i < kWsjtxLogSenders; ++i) {
        const std::string who = "id" + std::to_string(i);
        steps.push_back({0, who, who, {who}});
    }
    // Past the limit, every new id shares one line a minute.
    steps.push_back({1, "x1", "x1", {"x1"}});
    steps.push_back({2, "x2", "x2", {}});
    steps.push_back({3, "x3", "x3", {}});
    steps.push_back({4, "id0", "id0 again", {}});
    // The senders with nothing left out are forgotten; the two counts are written.
    steps.push_back({kMinute + 1, "", "", {count("id0", 1, "id0 again"), count("other senders", 2, "x3")}});
    run(steps);
}

TEST(WsjtxLogGate, TheNextDueIsTheEarliestMinuteEnd) {
    WsjtxLogGate gate;
    EXPECT_FALSE(nextWsjtxLogDue(gate).has_value());
    wsjtxLogLineFor(gate, "a", "a", 100);
    wsjtxLogLineFor(gate, "b", "b", 50);
    EXPECT_EQ(nextWsjtxLogDue(gate), 50 + kMinute);
    takeDueWsjtxLogCounts(gate, 50 + kMinute);
    EXPECT_EQ(nextWsjtxLogDue(gate), 100 + kMinute);
    takeDueWsjtxLogCounts(gate, 100 + kMinute);
    EXPECT_FALSE(nextWsjtxLogDue(gate).has_value());
}

}  // namespace
