// How often the log hears about one WSJT-X sender's Heartbeats, versions and Close: a sender
// that alternates them would otherwise write a line per datagram and turn the log over within
// seconds. Platform-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One line per sender in this long, and a count of what was left out when it ends.
constexpr int64_t kWsjtxLogMinuteMilliseconds = 60'000;
// Senders followed one by one; further ids share one count, so made-up ids cannot grow it.
constexpr size_t kWsjtxLogSenders = 16;

struct WsjtxLogSender {
    std::string who;        // as the log names the sender
    bool others = false;    // the shared count of every id past kWsjtxLogSenders
    int64_t minuteStart = 0;
    uint64_t leftOut = 0;   // lines not written in this minute
    std::string lastLeftOut;
};

struct WsjtxLogGate {
    std::vector<WsjtxLogSender> senders;  // only those whose minute has not ended
};

// What goes to the log now for a line about the sender named who: the line itself when the
// sender has had none this minute (its minute starts); nothing when it has (the line is
// counted); the count of the minute that ended, when that minute left lines out (the next minute
// starts with it, and the line is counted in it).
std::optional<std::string> wsjtxLogLineFor(WsjtxLogGate& gate, const std::string& who,
                                           const std::string& line, int64_t nowMilliseconds);

// The count lines of every minute that has ended by now with lines left out, each starting the
// sender's next minute; a sender whose minute ended with nothing left out is forgotten.
std::vector<std::string> takeDueWsjtxLogCounts(WsjtxLogGate& gate, int64_t nowMilliseconds);

// When the next minute ends, or nothing when no sender is followed.
std::optional<int64_t> nextWsjtxLogDue(const WsjtxLogGate& gate);
