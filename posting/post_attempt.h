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
