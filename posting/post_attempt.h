// What became of one dashboard post, and its line in the diagnostics log. Platform-free.
#pragma once

#include <cstdint>
#include <string>

// The longest one post may take, from the name lookup to the last byte of the reply: a
// dashboard (or a proxy before it) that trickles its reply must not hold the other dashboard's
// post, nor the exit, for longer.
constexpr int64_t kPostDeadlineMilliseconds = 10'000;

// Each dashboard's name in the log and the diagnostic report, by PostTarget.
inline constexpr const char* kPostTargetNames[] = {"Corvanta dashboard", "WP dashboard"};

// The result of one post, returned by the request and handed on by value to the Poster's
// report, the window's label and the log.
struct PostAttempt {
    bool sent = false;             // false: the URL, ID or API key is empty
    bool replied = false;          // a reply with an HTTP status arrived
    unsigned long httpStatus = 0;  // when replied
    std::string failure;           // when sent without a reply: the Windows error, described
    int64_t milliseconds = 0;      // from the start of the request to its end
    unsigned long error = 0;       // when sent without a reply: the Windows (WinHTTP) error code
    // The post passed its deadline and was given up; httpStatus is then that of headers that
    // came before (0 when none did). Never a success.
    bool overran = false;
};

// A 2xx reply: the only outcome that counts as posted.
bool postSucceeded(const PostAttempt& outcome);

// "WP dashboard post: HTTP 200 in 143 ms", "... post failed: HTTP 401 in 80 ms",
// "... post failed after 2003 ms: no reply (code 12002: ...)", "... post failed after 10002 ms:
// not done within 10 s, given up ...", "... post not sent: ...".
// Never the request's body or the API key: neither is in the outcome.
std::string postAttemptLine(const std::string& target, const PostAttempt& outcome);

// Why a post failed, in the words of its log line: "HTTP 500", "no reply (code 12029: ...)",
// "not done within 10 s, given up (...)", "not sent: ...". Empty for a post that succeeded.
std::string postFailureReason(const PostAttempt& outcome);

// The outcome's flags, HTTP status and Windows error in one 64-bit word, so that a window
// message can carry them without a pointer; the failure text and the time it took stay behind
// (the receiver describes the error code again). A status above 65535 is kept as 65535.
uint64_t packPostOutcome(const PostAttempt& outcome);
PostAttempt unpackPostOutcome(uint64_t packed);
