// When a TCI client asks a quiet server and when it counts it lost: a query after every 5 s
// without a frame, lost after 15 s without one, whatever was sent meanwhile.
#include "sources/rig/tci/tci_liveness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// What happened, in order: 'f' a frame came (the first is the start of following), 'q' a query.
struct Event {
    char what;
    uint64_t at;
};

TEST(TciLiveness, WhenToAskAndWhenTheServerIsLost) {
    const struct {
        std::vector<Event> events;
        uint64_t now;
        TciLivenessStep step;
        uint64_t due;
    } cases[] = {
        {{{'f', 1000}}, 1000, TciLivenessStep::kWait, 6000},
        {{{'f', 1000}}, 5999, TciLivenessStep::kWait, 6000},
        {{{'f', 1000}}, 6000, TciLivenessStep::kQuery, 6000},
        {{{'f', 1000}, {'q', 6000}}, 10999, TciLivenessStep::kWait, 11000},
        {{{'f', 1000}, {'q', 6000}}, 11000, TciLivenessStep::kQuery, 11000},
        {{{'f', 1000}, {'q', 6000}, {'q', 11000}}, 15999, TciLivenessStep::kWait, 16000},
        {{{'f', 1000}, {'q', 6000}, {'q', 11000}}, 16000, TciLivenessStep::kLost, 16000},
        // A worker woken late: lost comes before any query still due.
        {{{'f', 1000}}, 16000, TciLivenessStep::kLost, 6000},
        {{{'f', 1000}, {'q', 6500}}, 40000, TciLivenessStep::kLost, 11500},
        // A frame, an answer or anything else, starts the quiet again.
        {{{'f', 1000}, {'q', 6000}, {'f', 7000}}, 11999, TciLivenessStep::kWait, 12000},
        {{{'f', 1000}, {'q', 6000}, {'f', 7000}}, 12000, TciLivenessStep::kQuery, 12000},
        {{{'f', 1000}, {'q', 6000}, {'q', 11000}, {'f', 15999}}, 16000, TciLivenessStep::kWait,
         20999},
        {{{'f', 1000}, {'q', 6000}, {'q', 11000}, {'f', 15999}, {'q', 20999}, {'q', 25999}},
         30998, TciLivenessStep::kWait, 30999},
        {{{'f', 1000}, {'q', 6000}, {'q', 11000}, {'f', 15999}, {'q', 20999}, {'q', 25999}},
         30999, TciLivenessStep::kLost, 30999},
    };
    for (const auto& c : cases) {
        TciLiveness liveness;
        for (const Event& event : c.events) {
            if (event.what == 'f') noteTciFrame(liveness, event.at);
            if (event.what == 'q') noteTciQuery(liveness, event.at);
        }
        const std::string where = "events " + std::to_string(c.events.size()) + ", now " +
                                  std::to_string(c.now);
        EXPECT_EQ(tciLivenessStep(liveness, c.now), c.step) << where;
        EXPECT_EQ(tciLivenessDue(liveness), c.due) << where;
    }
}

TEST(TciLiveness, TheQueryAsksForTheFollowedReceiversVfoA) {
    EXPECT_EQ(tciVfoQuery(0), "vfo:0,0;");
    EXPECT_EQ(tciVfoQuery(1), "vfo:1,0;");
}

}  // namespace
