// The last few post results of each dashboard, kept for the diagnostic report. Platform-free:
// the Poster's thread adds to it, the window reads it when the operator asks for a report.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "posting/post_attempt.h"
#include "system/log_rules.h"
#include "system/worker_states.h"

// Results kept per dashboard; older ones are dropped.
constexpr size_t kPostHistoryLength = 20;

struct PostHistoryEntry {
    LogTime time;  // local time the post ended
    PostAttempt attempt;
};

struct PostHistory {
    std::mutex mutex;  // guards results
    std::deque<PostHistoryEntry> results[kPostTargetCount];
};

void recordPostResult(PostHistory& history, PostTarget target, const LogTime& time,
                      const PostAttempt& attempt);

// The target's results, oldest first.
std::vector<PostHistoryEntry> postResultsOf(PostHistory& history, PostTarget target);

// "2026-12-17 15:01:02  HTTP 200  143 ms", "...  no reply (code 12029: ...)  2003 ms",
// "...  not sent (URL, dashboard ID or API key empty)": the time, the HTTP status or the error,
// the duration. Never the request, so never the key.
std::string postHistoryLine(const PostHistoryEntry& entry);
