/*
 * Keeps a bounded queue of results for each target and formats single entries as text. One mutex
 * covers the queues of all targets, and readers leave with a copy, so postHistoryLine needs no
 * lock.
 */
#include "posting/post_history.h"

#include <cstdio>

void recordPostResult(PostHistory& history, PostTarget target, const LogTime& time,
                      const PostAttempt& attempt) {
    std::lock_guard<std::mutex> lock(history.mutex);
    std::deque<PostHistoryEntry>& results = history.results[target];
    // Added first and trimmed after: the 21st result pushes out the oldest.
    results.push_back({time, attempt});
    while (results.size() > kPostHistoryLength) results.pop_front();
}

std::vector<PostHistoryEntry> postResultsOf(PostHistory& history, PostTarget target) {
    std::lock_guard<std::mutex> lock(history.mutex);
    // The vector is built before the lock is released, so a post recorded meanwhile cannot disturb
    // the copying.
    return {history.results[target].begin(), history.results[target].end()};
}

std::string postHistoryLine(const PostHistoryEntry& entry) {
    const LogTime& t = entry.time;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    const PostAttempt& a = entry.attempt;
    if (!a.sent) return std::string(stamp) + "  not sent (URL, dashboard ID or API key empty)";
    std::string outcome;
    // Tested before replied, since a post given up midway may hold a status of 200 and would
    // otherwise read like a success.
    if (a.overran) {
        outcome = "given up after the post deadline";
        if (a.httpStatus != 0) outcome += " (reply began with HTTP " + std::to_string(a.httpStatus) + ")";
    } else if (a.replied) {
        outcome = "HTTP " + std::to_string(a.httpStatus);
    } else {
        outcome = "no reply (" + a.failure + ")";
    }
    return std::string(stamp) + "  " + outcome + "  " + std::to_string(a.milliseconds) + " ms";
}
