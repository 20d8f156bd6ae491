#include "system/log_rules.h"

#include <cstdio>
#include <utility>

std::string formatLogLine(const LogTime& t, const std::string& utf8Message) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d  ", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.millisecond);
    size_t keep = utf8Message.size();
    if (keep > kLogMessageBytes) {
        keep = kLogMessageBytes;
        // Back off continuation bytes so the cut never splits a character.
        while (keep > 0 && (static_cast<unsigned char>(utf8Message[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string line = stamp;
    line.reserve(line.size() + keep + 5);
    for (size_t i = 0; i < keep; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8Message[i]);
        line.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
    if (keep < utf8Message.size()) line += "...";
    line += "\r\n";
    return line;
}

bool logNeedsRotation(uint64_t fileBytes, size_t lineBytes) {
    return fileBytes > 0 && fileBytes + lineBytes > kLogRotateBytes;
}

bool pushLogLine(LogQueue& queue, std::string line) {
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (queue.lines.size() >= kLogQueueLines) {
            ++queue.dropped;
            return false;
        }
        queue.lines.push_back(std::move(line));
    }
    queue.wake.notify_one();
    return true;
}

std::vector<std::string> takeLogLines(LogQueue& queue, size_t& dropped) {
    std::lock_guard<std::mutex> lock(queue.mutex);
    std::vector<std::string> lines(std::make_move_iterator(queue.lines.begin()),
                                   std::make_move_iterator(queue.lines.end()));
    queue.lines.clear();
    dropped = queue.dropped;
    queue.dropped = 0;
    return lines;
}

bool shouldLogPostOutcome(PostLogGate& gate, bool ok, int64_t now) {
    if (!ok) {
        gate.lastFailed = true;
        return true;
    }
    const bool log = !gate.loggedSuccess || gate.lastFailed ||
                     now - gate.lastSuccessLine >= kLogQuietMilliseconds;
    gate.lastFailed = false;
    if (log) {
        gate.loggedSuccess = true;
        gate.lastSuccessLine = now;
    }
    return log;
}

bool shouldLogDatagram(DatagramLogGate& gate, int64_t now) {
    const bool log = !gate.seen || now - gate.last > kLogQuietMilliseconds;
    gate.seen = true;
    gate.last = now;
    return log;
}
