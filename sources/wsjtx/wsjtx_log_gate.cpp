/*
 * Holds the log to roughly one line a minute per sender, counting the lines in between and keeping
 * the last of them. wsjtxLogLineFor decides about a new line as it comes; takeDueWsjtxLogCounts
 * brings out the counts of senders that have since gone quiet, and nextWsjtxLogDue tells when that
 * is next worth calling. They share the caller's gate, and their times must come from the same
 * millisecond clock.
 */
#include "sources/wsjtx/wsjtx_log_gate.h"

namespace {

// A minute is over at exactly 60'000, the same moment nextWsjtxLogDue names, so a caller that
// wakes right then finds it ended.
bool minuteEnded(const WsjtxLogSender& sender, int64_t now) {
    return now - sender.minuteStart >= kWsjtxLogMinuteMilliseconds;
}

std::string countLine(const WsjtxLogSender& sender) {
    const std::string about = sender.others ? std::string("other senders") : sender.who;
    return "WSJT-X listener: " + std::to_string(sender.leftOut) + " more line" +
           (sender.leftOut == 1 ? "" : "s") + " about " + about +
           " left out in the last minute, the last: " + sender.lastLeftOut;
}

// Ends the sender's minute: its count when lines were left out, and the next minute starts with
// that line; nothing when none were.
std::optional<std::string> endMinute(WsjtxLogSender& sender, int64_t now) {
    // minuteStart stays as it was here, so the caller has to start a new minute itself or drop the
    // sender.
    if (sender.leftOut == 0) return std::nullopt;
    std::string line = countLine(sender);
    sender.minuteStart = now;
    sender.leftOut = 0;
    sender.lastLeftOut.clear();
    return line;
}

WsjtxLogSender* followed(WsjtxLogGate& gate, const std::string& who) {
    WsjtxLogSender* others = nullptr;
    for (WsjtxLogSender& sender : gate.senders) {
        // The shared entry has an empty who; without the test of others, a sender with an empty
        // name would match it.
        if (!sender.others && sender.who == who) return &sender;
        if (sender.others) others = &sender;
    }
    size_t named = gate.senders.size() - (others ? 1 : 0);
    // Forgotten senders free their places, so there can be room even while the shared count
    // exists; null then makes the caller add an entry of its own for this id.
    if (named < kWsjtxLogSenders) return nullptr;
    return others;  // the list is full: the shared count, when it has begun
}

}  // namespace

std::optional<std::string> wsjtxLogLineFor(WsjtxLogGate& gate, const std::string& who,
                                           const std::string& line, int64_t now) {
    WsjtxLogSender* sender = followed(gate, who);
    if (sender && minuteEnded(*sender, now)) {
        std::optional<std::string> count = endMinute(*sender, now);
        if (!count) {
            // A quiet minute: this line starts a new one.
            sender->minuteStart = now;
            return line;
        }
        // The count uses up the new minute's one line, so the current line is held back. Example:
        // a line at 0 is written, those at 10'000 and 20'000 are counted, and one at 61'000
        // returns the count of 2 and becomes the first left out of the minute that starts at
        // 61'000.
        sender->leftOut = 1;
        sender->lastLeftOut = line;
        return count;
    }
    if (sender) {
        ++sender->leftOut;
        sender->lastLeftOut = line;
        return std::nullopt;
    }
    WsjtxLogSender added;
    size_t named = 0;
    for (const WsjtxLogSender& s : gate.senders) named += s.others ? 0 : 1;
    // With 16 named senders the next id opens the shared count; its own line is still written, and
    // later new ids are counted there.
    added.others = named >= kWsjtxLogSenders;
    added.who = added.others ? std::string() : who;
    added.minuteStart = now;
    gate.senders.push_back(added);
    return line;
}

std::vector<std::string> takeDueWsjtxLogCounts(WsjtxLogGate& gate, int64_t now) {
    std::vector<std::string> lines;
    std::vector<WsjtxLogSender> kept;
    for (WsjtxLogSender& sender : gate.senders) {
        if (!minuteEnded(sender, now)) {
            kept.push_back(std::move(sender));
            continue;
        }
        std::optional<std::string> count = endMinute(sender, now);
        // Not kept, so its place is free and the sender's next line is written at once.
        if (!count) continue;
        lines.push_back(std::move(*count));
        kept.push_back(std::move(sender));
    }
    gate.senders = std::move(kept);
    return lines;
}

std::optional<int64_t> nextWsjtxLogDue(const WsjtxLogGate& gate) {
    std::optional<int64_t> due;
    for (const WsjtxLogSender& sender : gate.senders) {
        // This can lie in the past when ended minutes have not been collected yet, so a wait
        // worked out from it may be negative.
        const int64_t end = sender.minuteStart + kWsjtxLogMinuteMilliseconds;
        if (!due || end < *due) due = end;
    }
    return due;
}
