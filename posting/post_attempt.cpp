#include "posting/post_attempt.h"

bool postSucceeded(const PostAttempt& outcome) {
    return !outcome.overran && outcome.replied && outcome.httpStatus >= 200 &&
           outcome.httpStatus < 300;
}

std::string postAttemptLine(const std::string& target, const PostAttempt& outcome) {
    if (!outcome.sent) return target + " post not sent: its URL, dashboard ID or API key is empty";
    const std::string took = std::to_string(outcome.milliseconds) + " ms";
    if (outcome.overran) {
        const std::string limit = std::to_string(kPostDeadlineMilliseconds / 1000) + " s";
        const std::string sofar =
            outcome.httpStatus != 0
                ? "its reply began with HTTP " + std::to_string(outcome.httpStatus) +
                      " but did not end"
                : "no reply came";
        return target + " post failed after " + took + ": not done within " + limit +
               ", given up (" + sofar + ")";
    }
    if (!outcome.replied) {
        return target + " post failed after " + took + ": no reply (" + outcome.failure + ")";
    }
    const std::string status = "HTTP " + std::to_string(outcome.httpStatus);
    if (postSucceeded(outcome)) return target + " post: " + status + " in " + took;
    // A redirect is refused rather than followed, which the operator must know to fix the URL.
    const bool redirect = outcome.httpStatus >= 300 && outcome.httpStatus < 400;
    return target + " post failed: " + status + " in " + took +
           (redirect ? " (a redirect: use the address it points to)" : "");
}
