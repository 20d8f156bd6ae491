// The diagnostics log's rules: the line format, when the file turns over, the bounded queue
// between the workers and the one writer, and which repeated events are worth a line.
// Platform-free; the Win32 writer is log_win.cpp.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The file turns over to "vantrel.log.1" before a line would take it past this size.
constexpr uint64_t kLogRotateBytes = 1024 * 1024;
// No line is written that would take the file past this size, whatever else fails.
constexpr uint64_t kLogMostBytes = 2 * 1024 * 1024;
// Lines waiting for the writer; more are dropped and counted rather than making a worker wait.
constexpr size_t kLogQueueLines = 1000;
// Longest message kept; text from the network (a radio's name, an error text) is cut here.
constexpr size_t kLogMessageBytes = 600;
// A pause between datagrams, and the spacing of repeated post successes, in milliseconds.
constexpr int64_t kLogQuietMilliseconds = 60'000;

// Local wall-clock time of an event.
struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "2026-12-16 03:17:04.123  message\r\n": one line per event. Control characters become
// spaces so that no text can start a line of its own, and the message is cut at a character
// boundary after kLogMessageBytes.
std::string formatLogLine(const LogTime& time, const std::string& utf8Message);

// True when a file of fileBytes already holding something would pass the limit with the line.
bool logNeedsRotation(uint64_t fileBytes, size_t lineBytes);

// The file work the writer needs, so that what happens when the file is full is decided here.
// Each operation that can fail says why in "why" (a system error text).
struct LogFileOps {
    // Opens the log for appending, created when missing, and tells its size.
    std::function<bool(uint64_t& size, std::string& why)> open;
    std::function<bool(const std::string& line)> append;
    std::function<void()> close;
    // With the file closed: the log becomes "vantrel.log.1", replacing the one before.
    std::function<bool(std::string& why)> turnOver;
    // With the file closed: the log is cut to nothing where it is.
    std::function<bool(std::string& why)> cutBack;
    // A finished line for an event of the writer's own, stamped with the time now.
    std::function<std::string(const std::string& message)> stamp;
};

// What the writer keeps from one batch to the next.
struct LogFileState {
    // The log could neither turn over nor be cut back: nothing more is written until the next
    // start, so that a full log does not grow without end nor retry the disk for every line.
    bool stopped = false;
};

// Appends finished lines. A full log turns over; when that fails (a viewer holds the log
// without delete sharing, the old file is read-only) it is cut back and restarted in place
// with a line saying why; when even that fails, one line says why and writing stops. Lines
// that cannot be written are dropped: the log is never worth stopping the program for.
void appendLogLines(LogFileState& state, const std::vector<std::string>& lines, const LogFileOps& ops);

struct LogQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> lines;
    size_t dropped = 0;  // since the writer last took the lines
    bool stopping = false;
};

// Queues a finished line and wakes the writer; false (and counted) when the queue is full.
bool pushLogLine(LogQueue& queue, std::string line);

// Everything queued, in order, and the count dropped meanwhile (reset to zero).
std::vector<std::string> takeLogLines(LogQueue& queue, size_t& dropped);

// Whether a post outcome gets a line: every failure, the first success, a success right after
// a failure, and otherwise at most one success per kLogQuietMilliseconds.
struct PostLogGate {
    bool loggedSuccess = false;
    bool lastFailed = false;
    int64_t lastSuccessLine = 0;
};
bool shouldLogPostOutcome(PostLogGate& gate, bool ok, int64_t nowMilliseconds);

// Whether a datagram gets a line: the first after start and the first after a pause of more
// than kLogQuietMilliseconds since the one before.
struct DatagramLogGate {
    bool seen = false;
    int64_t last = 0;
};
bool shouldLogDatagram(DatagramLogGate& gate, int64_t nowMilliseconds);
