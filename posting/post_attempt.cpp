/*
 * Judges the outcome of a post, puts it into words and packs it into one integer. The wording
 * depends on the order of the tests: not sent, overran, no reply, then the status, because a post
 * that overran may carry a status as well. Success is decided in postSucceeded alone, so the log
 * line and the failure reason agree on it.
 */
#include "posting/post_attempt.h"

// The overrun flag has to be tested too: headers with status 200 may have arrived before the body
// stalled.
bool postSucceeded(const PostAttempt& outcome) {
    return !outcome.overran && outcome.replied && outcome.httpStatus >= 200 &&
           outcome.httpStatus < 300;
}

std::string postAttemptLine(const std::string& target, const PostAttempt& outcome) {
    if (!outcome.sent) return target + " post not sent: its URL, dashboard ID or API key is empty";
    const std::string took = std::to_string(outcome.milliseconds) + " ms";
    if (outcome.overran) {
        // Whole seconds by integer division: 10000 ms gives "10 s", while a limit of 2500 ms would
        // read "2 s".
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

std::string postFailureReason(const PostAttempt& outcome) {
    if (postSucceeded(outcome)) return "";
    if (!outcome.sent) return "not sent: its URL, dashboard ID or API key is empty";
    if (outcome.overran) {
        const std::string sofar =
            outcome.httpStatus != 0
                ? "its reply began with HTTP " + std::to_string(outcome.httpStatus) +
                      " but did not end"
                : "no reply came";
        return "not done within " + std::to_string(kPostDeadlineMilliseconds / 1000) +
               " s, given up (" + sofar + ")";
    }
    if (!outcome.replied) return "no reply (" + outcome.failure + ")";
    return "HTTP " + std::to_string(outcome.httpStatus);
}

namespace {

// Layout of the packed word: flags in bits 0 to 2, status in bits 8 to 23, error in bits 32 to 63.
// A post that was sent and answered with 200 becomes 1 + 2 + (200 << 8) = 51203. Packing and
// unpacking both rely on these values.
constexpr uint64_t kPackedSent = 1;
constexpr uint64_t kPackedReplied = 2;
constexpr uint64_t kPackedOverran = 4;
constexpr int kPackedStatusShift = 8;
constexpr uint64_t kPackedStatusMask = 0xFFFF;
constexpr int kPackedErrorShift = 32;

}  // namespace

uint64_t packPostOutcome(const PostAttempt& outcome) {
    // Capped rather than masked: masking would turn 65536 into 0, which reads as no status at all.
    const uint64_t status = outcome.httpStatus > kPackedStatusMask ? kPackedStatusMask
                                                                    : outcome.httpStatus;
    // Status and error are widened to 64 bits before they are shifted; shifting a 32-bit value by
    // 32 is undefined.
    return (outcome.sent ? kPackedSent : 0) | (outcome.replied ? kPackedReplied : 0) |
           (outcome.overran ? kPackedOverran : 0) | (status << kPackedStatusShift) |
           (static_cast<uint64_t>(static_cast<uint32_t>(outcome.error)) << kPackedErrorShift);
}

// The failure text and milliseconds keep their defaults, so for a missing reply postFailureReason
// gives "no reply ()" until failure is filled in from error.
PostAttempt unpackPostOutcome(uint64_t packed) {
    PostAttempt outcome;
    outcome.sent = (packed & kPackedSent) != 0;
    outcome.replied = (packed & kPackedReplied) != 0;
    outcome.overran = (packed & kPackedOverran) != 0;
    outcome.httpStatus = static_cast<unsigned long>((packed >> kPackedStatusShift) & kPackedStatusMask);
    outcome.error = static_cast<unsigned long>(packed >> kPackedErrorShift);
    return outcome;
}
