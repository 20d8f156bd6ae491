#include "system/log_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <thread>

namespace {

const LogTime kTime = {2026, 3, 7, 9, 5, 4, 42};

struct FormatCase {
    const char* name;
    std::string message;
    std::string expected;
};

// The case's name, both in GoogleTest's names and where a value is printed (ctest's names).
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class LogLineFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LogLineFormat, OneLineWithLocalTimeAndMilliseconds) {
    EXPECT_EQ(formatLogLine(kTime, GetParam().message), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineFormat,
    ::testing::Values(
        FormatCase{"plain", "start", "2026-03-07 09:05:04.042  start\r\n"},
        FormatCase{"empty", "", "2026-03-07 09:05:04.042  \r\n"},
        FormatCase{"utf8_kept", "radio \xC3\x9F\xE2\x82\xAC", "2026-03-07 09:05:04.042  radio \xC3\x9F\xE2\x82\xAC\r\n"},
        FormatCase{"line_breaks_become_spaces", "a\r\nb\tc\x7F" "d",
                   "2026-03-07 09:05:04.042  a  b c d\r\n"},
        FormatCase{"nul_becomes_space", std::string("a\0b", 3), "2026-03-07 09:05:04.042  a b\r\n"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(LogLineFormat, LongMessageIsCutAtACharacterBoundary) {
    // Two-byte characters placed so that the limit falls inside one.
    std::string message(kLogMessageBytes - 1, 'x');
    for (int i = 0; i < 10; ++i) message += "\xC3\xA9";
    const std::string line = formatLogLine(kTime, message);
    const std::string prefix = "2026-03-07 09:05:04.042  ";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    const std::string body = line.substr(prefix.size());
    EXPECT_EQ(body, std::string(kLogMessageBytes - 1, 'x') + "...\r\n");
    // Exactly at the limit nothing is cut.
    const std::string fits(kLogMessageBytes, 'y');
    EXPECT_EQ(formatLogLine(kTime, fits), prefix + fits + "\r\n");
}

TEST(LogRotation, TurnsOverBeforeALineWouldPassOneMebibyte) {
    struct {
        uint64_t file;
        size_t line;
        bool rotate;
    } cases[] = {
        {0, 10, false},                      // an empty file takes any line
        {0, 2 * kLogRotateBytes, false},     // even one larger than the limit
        {kLogRotateBytes - 10, 10, false},   // exactly full
        {kLogRotateBytes - 10, 11, true},    // one byte over
        {kLogRotateBytes + 5, 1, true},      // already over (grown by someone else)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logNeedsRotation(c.file, c.line), c.rotate) << c.file << " + " << c.line;
    }
}

// The log and its old file in memory, with the failures a Windows PC can put in the way.
struct FakeLogFiles {
    std::string current, old;
    bool isOpen = false;
    bool oldReadOnly = false;  // the turn-over is refused
    bool cutRefused = false;
    bool openRefused = false;
    int turnOvers = 0, cutBacks = 0;
    size_t largest = 0;  // the most the log ever held

    LogFileOps ops() {
        LogFileOps o;
        o.open = [this](uint64_t& size, std::string& why) {
            EXPECT_FALSE(isOpen);
            if (openRefused) {
                why = "code 32: in use";
                return false;
            }
            isOpen = true;
            size = current.size();
            return true;
        };
        o.append = [this](const std::string& line) {
            EXPECT_TRUE(isOpen);
            current += line;
            largest = std::max(largest, current.size());
            return true;
        };
        o.close = [this] { isOpen = false; };
        o.turnOver = [this](std::string& why) {
            EXPECT_FALSE(isOpen);
            ++turnOvers;
            if (oldReadOnly) {
                why = "code 5: access denied";
                return false;
            }
            old = std::move(current);
            current.clear();
            return true;
        };
        o.cutBack = [this](std::string& why) {
            EXPECT_FALSE(isOpen);
            ++cutBacks;
            if (cutRefused) {
                why = "code 32: in use";
                return false;
            }
            current.clear();
            return true;
        };
        o.stamp = [](const std::string& message) { return "T  " + message + "\r\n"; };
        return o;
    }
};

// About 3 MiB of full-length lines in batches of 100, as the writer takes them from the queue.
void writeThreeMebibytes(LogFileState& state, FakeLogFiles& files) {
    const std::string line = "T  " + std::string(kLogMessageBytes, 'x') + "\r\n";
    const LogFileOps ops = files.ops();
    for (size_t written = 0; written < 3 * 1024 * 1024;) {
        appendLogLines(state, std::vector<std::string>(100, line), ops);
        written += 100 * line.size();
    }
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(LogFileFull, TurnsOverKeepingOneOldFile) {
    FakeLogFiles files;
    files.current = std::string(kLogRotateBytes - 5, 'f');
    files.old = "the oldest file goes";
    LogFileState state;
    appendLogLines(state, {"line 0\r\n", "line 1\r\n"}, files.ops());
    EXPECT_EQ(files.old, std::string(kLogRotateBytes - 5, 'f'));
    EXPECT_EQ(files.current, "line 0\r\nline 1\r\n");
    EXPECT_FALSE(files.isOpen);
    EXPECT_FALSE(state.stopped);
}

TEST(LogFileFull, AFailedTurnOverNeverLetsTheLogPassTwoMebibytesNorRetriesEveryLine) {
    struct Case {
        const char* name;
        bool oldReadOnly, cutRefused, openRefused;
        bool stops;
        const char* says;  // in the log at the end; empty: nothing is written at all
    } cases[] = {
        {"turns_over", false, false, false, false, ""},
        {"old_file_read_only_cut_back_in_place", true, false, false, false,
         "Log cut back and restarted here: it could not be turned over to vantrel.log.1 "
         "(code 5: access denied); the lines before are lost"},
        {"neither_turned_over_nor_cut_stops", true, true, false, true,
         "Log writing stopped until the next start: it could not be turned over to vantrel.log.1 "
         "(code 5: access denied) nor cut back (code 32: in use)"},
        {"cannot_be_opened_writes_nothing", false, false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLogFiles files;
        files.current = "earlier\r\n";
        files.oldReadOnly = c.oldReadOnly;
        files.cutRefused = c.cutRefused;
        files.openRefused = c.openRefused;
        LogFileState state;
        writeThreeMebibytes(state, files);
        EXPECT_LE(files.largest, kLogMostBytes);
        EXPECT_LE(files.current.size(), kLogMostBytes);
        EXPECT_FALSE(files.isOpen);
        EXPECT_EQ(state.stopped, c.stops);
        // One try per filled mebibyte at most, never one per line.
        EXPECT_LE(files.turnOvers, 3);
        EXPECT_LE(files.cutBacks, 3);
        if (c.openRefused) {
            EXPECT_EQ(files.current, "earlier\r\n");
            EXPECT_EQ(files.turnOvers, 0);
            continue;
        }
        EXPECT_GE(files.turnOvers, 1);
        if (*c.says) {
            // The reason opens the restarted log, or closes the stopped one, once.
            EXPECT_EQ(countOf(files.current, c.says), 1u) << files.current.substr(0, 300);
            if (c.stops) {
                EXPECT_EQ(files.current.rfind(std::string("T  ") + c.says + "\r\n"),
                          files.current.size() - std::string(c.says).size() - 5);
                EXPECT_EQ(files.current.rfind("earlier\r\n", 0), 0u);
            } else {
                EXPECT_EQ(files.current.rfind(std::string("T  ") + c.says, 0), 0u);
            }
        } else {
            EXPECT_EQ(files.current.find("Log "), std::string::npos);
            EXPECT_GT(files.old.size(), kLogRotateBytes - 1000);
        }
    }
}

TEST(LogFileFull, AStoppedLogStaysStoppedUntilTheNextStart) {
    FakeLogFiles files;
    files.current = std::string(kLogRotateBytes, 'f');
    files.oldReadOnly = files.cutRefused = true;
    LogFileState state;
    appendLogLines(state, {"one\r\n"}, files.ops());
    ASSERT_TRUE(state.stopped);
    const std::string stopped = files.current;
    // A viewer closes, the old file is writable again: this run still writes nothing.
    files.oldReadOnly = files.cutRefused = false;
    appendLogLines(state, {"two\r\n"}, files.ops());
    EXPECT_EQ(files.current, stopped);
    EXPECT_EQ(files.turnOvers, 1);
    // The next start begins with a fresh state and turns over.
    LogFileState next;
    appendLogLines(next, {"three\r\n"}, files.ops());
    EXPECT_EQ(files.current, "three\r\n");
    EXPECT_EQ(files.old, stopped);
}

TEST(LogQueueBound, DropsAndCountsBeyondTheLimitWithoutWaiting) {
    LogQueue queue;
    for (size_t i = 0; i < kLogQueueLines; ++i) EXPECT_TRUE(pushLogLine(queue, std::to_string(i)));
    EXPECT_FALSE(pushLogLine(queue, "over"));
    EXPECT_FALSE(pushLogLine(queue, "over"));
    size_t dropped = 99;
    const std::vector<std::string> lines = takeLogLines(queue, dropped);
    ASSERT_EQ(lines.size(), kLogQueueLines);
    EXPECT_EQ(lines.front(), "0");
    EXPECT_EQ(lines.back(), std::to_string(kLogQueueLines - 1));
    EXPECT_EQ(dropped, 2u);
    // Taken lines free the room and reset the count.
    EXPECT_TRUE(pushLogLine(queue, "again"));
    EXPECT_EQ(takeLogLines(queue, dropped), std::vector<std::string>{"again"});
    EXPECT_EQ(dropped, 0u);
}

TEST(LogQueueBound, LinesFromManyThreadsArriveWholeAndInEachThreadsOrder) {
    LogQueue queue;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < 200; ++i) pushLogLine(queue, std::to_string(t * 1000 + i));
        });
    }
    for (auto& th : threads) th.join();
    size_t dropped = 0;
    const std::vector<std::string> lines = takeLogLines(queue, dropped);
    EXPECT_EQ(lines.size(), 800u);
    EXPECT_EQ(dropped, 0u);
    int next[4] = {0, 0, 0, 0};
    for (const std::string& line : lines) {
        const int value = std::stoi(line);
        EXPECT_EQ(value % 1000, next[value / 1000]++);
    }
}

TEST(PostLogGate, FailuresAlwaysSuccessesOncePerMinuteOrAfterAFailure) {
    PostLogGate gate;
    struct {
        bool ok;
        int64_t now;
        bool logged;
    } steps[] = {
        {true, 1'000, true},     // first success
        {true, 2'000, false},    // repeated within the minute
        {true, 60'999, false},
        {true, 61'000, true},    // a minute after the last logged one
        {false, 62'000, true},   // failure
        {false, 62'500, true},   // every failure
        {true, 63'000, true},    // the recovery
        {true, 64'000, false},
        {true, 123'000, true},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(shouldLogPostOutcome(gate, s.ok, s.now), s.logged) << s.now;
    }
}

TEST(DatagramLogGate, FirstDatagramAndFirstAfterAPauseOfMoreThanAMinute) {
    DatagramLogGate gate;
    struct {
        int64_t now;
        bool logged;
    } steps[] = {
        {5'000, true},      // first after start
        {6'000, false},
        {66'000, false},    // exactly a minute after the previous: no pause of more than one
        {126'001, true},    // more than a minute after the previous
        {127'000, false},
        {180'000, false},   // steady flow: the gaps count, not the time since the last line
        {239'999, false},
    };
    for (const auto& s : steps) EXPECT_EQ(shouldLogDatagram(gate, s.now), s.logged) << s.now;
}

}  // namespace
