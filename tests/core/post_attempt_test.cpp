/*
 * Checks how the outcome of one HTTP post is judged, worded and handed on. postSucceeded decides
 * from the reply and its status, postAttemptLine writes the full log line with the time taken, and
 * postFailureReason gives the short reason. packPostOutcome and unpackPostOutcome carry the
 * outcome through a window message. The failure text does not travel with it, so the receiver has
 * to set it again before it asks for the reason.
 */
#include "posting/post_attempt.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct AttemptCase {
    const char* name;
    // The table fills this by position: sent, replied, HTTP status, failure text, milliseconds,
    // then error code and overran, which several rows leave out. Reordering the members of
    // PostAttempt would change what the rows mean.
    PostAttempt outcome;
    bool succeeded;
    std::string line;
    // What the tray's balloon says of it: the line's own words, without the time it took.
    std::string reason;
};

// The case's name, both in GoogleTest's names and where a value is printed (ctest's names).
void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.name; }

class PostAttemptLine : public ::testing::TestWithParam<AttemptCase> {};

TEST_P(PostAttemptLine, StatusOrErrorAndTheTimeItTook) {
    const AttemptCase& c = GetParam();
    // The status alone does not decide: overran_after_headers has HTTP 200 but no complete reply,
    // and so counts as failed.
    EXPECT_EQ(postSucceeded(c.outcome), c.succeeded);
    EXPECT_EQ(postAttemptLine("WP dashboard", c.outcome), c.line);
    EXPECT_EQ(postFailureReason(c.outcome), c.reason);
    // Keeps log and balloon in agreement, as the reason must stand word for word in the line. For
    // a success the reason is empty, which find locates at position 0, so the check holds there
    // too.
    EXPECT_NE(c.line.find(c.reason), std::string::npos);
}

// What the window message carries is what the window needs to tell the outcome and its reason
// again: flags, status and error code, the error described once more on arrival.
TEST_P(PostAttemptLine, TheWindowMessageCarriesTheOutcome) {
    const AttemptCase& c = GetParam();
    PostAttempt back = unpackPostOutcome(packPostOutcome(c.outcome));
    EXPECT_EQ(back.sent, c.outcome.sent);
    EXPECT_EQ(back.replied, c.outcome.replied);
    EXPECT_EQ(back.overran, c.outcome.overran);
    EXPECT_EQ(back.httpStatus, c.outcome.httpStatus);
    EXPECT_EQ(back.error, c.outcome.error);
    // Asked before the failure text is put back, which shows that the verdict rests only on what
    // was packed.
    EXPECT_EQ(postSucceeded(back), c.succeeded);
    // The reason of the timeout case quotes this text, so it could not be compared without it.
    back.failure = c.outcome.failure;
    EXPECT_EQ(postFailureReason(back), c.reason);
}

TEST(PostOutcomeWord, KeepsAWholeErrorCodeAndCapsAnOddStatus) {
    PostAttempt outcome;
    outcome.sent = true;
    // With all 32 bits set, an error code that was cut short or ran into its neighbours would
    // show.
    outcome.error = 0xFFFFFFFFUL;
    outcome.httpStatus = 70000;
    const PostAttempt back = unpackPostOutcome(packPostOutcome(outcome));
    EXPECT_EQ(back.error, 0xFFFFFFFFUL);
    // Capped at the 16-bit maximum and not wrapped: keeping only the low 16 bits of 70000 would
    // give 4464.
    EXPECT_EQ(back.httpStatus, 65535UL);
    // A flag that was never set stays clear even when the error code is all ones.
    EXPECT_FALSE(back.replied);
}

// 199 lies just below the success range, and 301 adds its hint to the log line but not to the
// reason. The two overrun rows differ in the status: 200 means a reply had begun, 0 that none
// came. When nothing was sent, the line gives no time.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostAttemptLine,
    ::testing::Values(
        AttemptCase{"ok", {true, true, 200, "", 143}, true, "WP dashboard post: HTTP 200 in 143 ms", ""},
        AttemptCase{"no_content", {true, true, 204, "", 9}, true, "WP dashboard post: HTTP 204 in 9 ms", ""},
        AttemptCase{"refused_key", {true, true, 401, "", 80}, false,
                    "WP dashboard post failed: HTTP 401 in 80 ms", "HTTP 401"},
        AttemptCase{"server_error", {true, true, 503, "", 12}, false,
                    "WP dashboard post failed: HTTP 503 in 12 ms", "HTTP 503"},
        AttemptCase{"redirect", {true, true, 301, "", 20}, false,
                    "WP dashboard post failed: HTTP 301 in 20 ms (a redirect: use the address it points to)",
                    "HTTP 301"},
        AttemptCase{"informational", {true, true, 199, "", 1}, false,
                    "WP dashboard post failed: HTTP 199 in 1 ms", "HTTP 199"},
        AttemptCase{"timeout", {true, false, 0, "code 12002: The operation timed out", 2003}, false,
                    "WP dashboard post failed after 2003 ms: no reply (code 12002: The operation timed out)",
                    "no reply (code 12002: The operation timed out)"},
        AttemptCase{"overran_after_headers",
                    {true, false, 200, "code 12002: The operation timed out", 10004, 12002, true},
                    false,
                    "WP dashboard post failed after 10004 ms: not done within 10 s, given up (its "
                    "reply began with HTTP 200 but did not end)",
                    "not done within 10 s, given up (its reply began with HTTP 200 but did not end)"},
        AttemptCase{"overran_before_a_reply",
                    {true, false, 0, "code 12002: The operation timed out", 10001, 12002, true},
                    false,
                    "WP dashboard post failed after 10001 ms: not done within 10 s, given up (no "
                    "reply came)",
                    "not done within 10 s, given up (no reply came)"},
        AttemptCase{"not_sent", {false, false, 0, "", 0}, false,
                    "WP dashboard post not sent: its URL, dashboard ID or API key is empty",
                    "not sent: its URL, dashboard ID or API key is empty"}),
    [](const ::testing::TestParamInfo<AttemptCase>& info) { return std::string(info.param.name); });

}  // namespace
