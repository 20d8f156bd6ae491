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

namespace {

// Makes room for a line in the full, closed log and opens it again; false when it could not.
bool makeRoom(LogFileState& state, uint64_t& size, const LogFileOps& ops) {
    std::string turnWhy, why;
    if (ops.turnOver(turnWhy)) {
        if (!ops.open(size, why)) return false;
        if (size < kLogRotateBytes) return true;
        // Someone else filled the new file at once; this batch is dropped and the next tries.
        ops.close();
        return false;
    }
    std::string cutWhy;
    if (ops.cutBack(cutWhy) && ops.open(size, why)) {
        if (size == 0) {
            const std::string note = ops.stamp(
                "Log cut back and restarted here: it could not be turned over to vantrel.log.1 (" +
                turnWhy + "); the lines before are lost");
            if (ops.append(note)) size += note.size();
            return true;
        }
        ops.close();
        cutWhy = "it is still " + std::to_string(size) + " bytes";
    }
    state.stopped = true;
    // The one line saying why goes at the end of the full file: a line is far smaller than the
    // room between the turn-over size and the most the file may hold.
    if (ops.open(size, why)) {
        const std::string note = ops.stamp(
            "Log writing stopped until the next start: it could not be turned over to "
            "vantrel.log.1 (" + turnWhy + ") nor cut back (" + cutWhy + ")");
        if (size + note.size() <= kLogMostBytes) ops.append(note);
        ops.close();
    }
    return false;
}

}  // namespace

void appendLogLines(LogFileState& state, const std::vector<std::string>& lines, const LogFileOps& ops) {
    if (state.stopped || lines.empty()) return;
    uint64_t size = 0;
    std::string why;
    if (!ops.open(size, why)) return;
    for (const std::string& line : lines) {
        if (logNeedsRotation(size, line.size())) {
            ops.close();
            if (!makeRoom(state, size, ops)) return;
        }
        // Only a line larger than the limit itself gets here without room; it is dropped.
        if (size + line.size() > kLogMostBytes) continue;
        if (!ops.append(line)) break;
        size += line.size();
    }
    ops.close();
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
