/*
 * Feeds raw bytes, as they would arrive from rigctld, to the readers for frequency, mode and
 * capabilities, and checks how each classes them. A reply is a value, an error report (RPRT and a
 * code), incomplete while more bytes may still finish it, or malformed when none could. The tables
 * check the readers on whole buffers; the last two tests check them on growing ones, where an
 * early answer would leave the rest of a reply in the stream to be taken for the next one.
 */
#include "sources/rig/rigctld/rigctld_reply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "status/field_limit.h"

namespace {

using Kind = RigctldReplyKind;

TEST(RigctldReply, Frequency) {
    struct Case {
        std::string received;
        Kind kind;
        // Bytes the reply takes from the stream, its line break included, so that the caller knows
        // where the next one starts. It is 0 in rows where it is not compared.
        size_t length;
        int64_t hertz;
        int64_t code;
    };
    // A fraction is dropped, not rounded: 7074000.9 gives 7074000. RPRT 0 counts as an error with
    // code 0, because a frequency was asked for and none came. The limit is on the line without
    // its break: kRigctldMaxLine bytes may still be waiting for one, one byte more is malformed at
    // once, and a full line with its break has length kRigctldMaxLine + 1.
    const std::vector<Case> cases = {
        {"14074000\n", Kind::kValue, 9, 14074000, 0},
        {"14074000\r\n", Kind::kValue, 10, 14074000, 0},
        {"14074000.000000\n", Kind::kValue, 16, 14074000, 0},
        {"7074000.9\n", Kind::kValue, 10, 7074000, 0},
        {"10368000000\n", Kind::kValue, 12, 10368000000LL, 0},
        {"0\n", Kind::kValue, 2, 0, 0},
        {" 3573000 \n", Kind::kValue, 10, 3573000, 0},
        {"14074000\nUSB\n", Kind::kValue, 9, 14074000, 0},  // the next reply stays in the stream
        {"RPRT -11\n", Kind::kError, 9, 0, -11},
        {"RPRT -1\r\n", Kind::kError, 9, 0, -1},
        {"RPRT 0\n", Kind::kError, 7, 0, 0},
        {"14074000", Kind::kIncomplete, 0, 0, 0},
        {"", Kind::kIncomplete, 0, 0, 0},
        {"RPRT -1", Kind::kIncomplete, 0, 0, 0},
        {"\n", Kind::kMalformed, 0, 0, 0},
        {"garbage\n", Kind::kMalformed, 0, 0, 0},
        {"-14074000\n", Kind::kMalformed, 0, 0, 0},
        {"14074000 Hz\n", Kind::kMalformed, 0, 0, 0},
        {"14.074.000\n", Kind::kMalformed, 0, 0, 0},
        {".5\n", Kind::kMalformed, 0, 0, 0},
        {"99999999999999999999\n", Kind::kMalformed, 0, 0, 0},
        {"Frequency: 14074000\n", Kind::kMalformed, 0, 0, 0},
        {"RPRT x\n", Kind::kMalformed, 0, 0, 0},
        {std::string(kRigctldMaxLine + 1, '1'), Kind::kMalformed, 0, 0, 0},
        {std::string(kRigctldMaxLine, '1'), Kind::kIncomplete, 0, 0, 0},
        {std::string(kRigctldMaxLine - 1, ' ') + "5\n", Kind::kValue, kRigctldMaxLine + 1, 5, 0},
        {std::string(kRigctldMaxLine, ' ') + "5\n", Kind::kMalformed, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const RigctldReply r = readRigctldFrequency(c.received);
        // A wrong kind ends the test here, since the fields below are compared by kind and would
        // only add noise.
        ASSERT_EQ(r.kind, c.kind) << c.received;
        if (c.kind == Kind::kValue || c.kind == Kind::kError) {
            EXPECT_EQ(r.length, c.length) << c.received;
        }
        if (c.kind == Kind::kValue) {
            EXPECT_EQ(r.hertz, c.hertz) << c.received;
        }
        if (c.kind == Kind::kError) {
            EXPECT_EQ(r.errorCode, c.code) << c.received;
        }
    }
}

TEST(RigctldReply, Mode) {
    struct Case {
        std::string received;
        Kind kind;
        size_t length;
        const wchar_t* mode;
        int64_t passband;
        int64_t code;
    };
    // A mode reply is two lines, so "USB\n2400\n" takes 4 + 5 = 9 bytes and a third line is left
    // alone. An RPRT in place of the mode is a whole reply by itself: with "USB\n" behind it, it
    // still takes 9 bytes. An RPRT in place of the passband is malformed. A passband of -1 is a
    // value like any other.
    const std::vector<Case> cases = {
        {"USB\n2400\n", Kind::kValue, 9, L"USB", 2400, 0},
        {"PKTUSB\r\n3000\r\n", Kind::kValue, 14, L"PKTUSB", 3000, 0},
        {"CW\n0\n", Kind::kValue, 5, L"CW", 0, 0},
        {"FM\n-1\n", Kind::kValue, 6, L"FM", -1, 0},
        {"USB\n2400\n14074000\n", Kind::kValue, 9, L"USB", 2400, 0},
        {"RPRT -11\n", Kind::kError, 9, L"", 0, -11},
        {"RPRT -11\nUSB\n", Kind::kError, 9, L"", 0, -11},
        {"USB\n", Kind::kIncomplete, 0, L"", 0, 0},
        {"USB\n2400", Kind::kIncomplete, 0, L"", 0, 0},
        {"USB", Kind::kIncomplete, 0, L"", 0, 0},
        {"\n2400\n", Kind::kMalformed, 0, L"", 0, 0},
        {"USB\nwide\n", Kind::kMalformed, 0, L"", 0, 0},
        {"USB\n\n", Kind::kMalformed, 0, L"", 0, 0},
        {"USB\nRPRT -1\n", Kind::kMalformed, 0, L"", 0, 0},
        {"USB\n" + std::string(kRigctldMaxLine + 1, '2'), Kind::kMalformed, 0, L"", 0, 0},
        {std::string(kRigctldMaxLine + 1, 'U'), Kind::kMalformed, 0, L"", 0, 0},
    };
    for (const Case& c : cases) {
        const RigctldReply r = readRigctldMode(c.received);
        ASSERT_EQ(r.kind, c.kind) << c.received;
        if (c.kind == Kind::kValue || c.kind == Kind::kError) {
            EXPECT_EQ(r.length, c.length) << c.received;
        }
        if (c.kind == Kind::kValue) {
            EXPECT_EQ(r.mode, c.mode) << c.received;
            EXPECT_EQ(r.passband, c.passband) << c.received;
        }
        if (c.kind == Kind::kError) {
            EXPECT_EQ(r.errorCode, c.code) << c.received;
        }
    }
    // A mode past the field limit is cut there.
    const RigctldReply longMode = readRigctldMode(std::string(kRigctldMaxLine - 1, 'M') + "\n0\n");
    ASSERT_EQ(longMode.kind, Kind::kValue);
    // The name is one byte under the line limit, so the line itself is legal and only the stored
    // mode is shortened.
    EXPECT_EQ(longMode.mode.size(), kFieldUnitLimit - 1);
}

TEST(RigctldReply, Caps) {
    // Two lines carry "Model name:", and the first one counts. The tab after the colon is not part
    // of the name.
    const std::string dump =
        "dump_caps:\n"
        "Caps dump for model: 1\n"
        "Model name:\tDummy\n"
        "Mfg name:\tHamlib\n"
        "Backend version:\t20221128.0\n"
        "Model name: not this one\n";
    struct Case {
        std::string received;
        Kind kind;
        const wchar_t* model;
        int64_t code;
    };
    // The dump ends at its RPRT line, which may also be stuck to the end of the line before it, as
    // in "kHzRPRT 0". A dump without a model name is still a value, with an empty name. Past
    // kRigctldMaxCaps it is malformed, even if the closing RPRT 0 is there.
    const std::vector<Case> cases = {
        {dump + "RPRT 0\n", Kind::kValue, L"Dummy", 0},
        {dump + "Bandwidths:\n\tUSB Normal: 2.4000 kHzRPRT 0\n", Kind::kValue, L"Dummy", 0},
        {"Model name: IC-7300 \r\nRPRT 0\r\n", Kind::kValue, L"IC-7300", 0},
        {"Caps dump for model: 2\nRPRT 0\n", Kind::kValue, L"", 0},
        {"RPRT 0\n", Kind::kValue, L"", 0},
        {"RPRT 1\n", Kind::kError, L"", 1},  // a program that speaks the protocol without the dump
        {"RPRT -4\n", Kind::kError, L"", -4},
        {dump, Kind::kIncomplete, L"", 0},
        {dump + "RPRT 0", Kind::kIncomplete, L"", 0},
        {"", Kind::kIncomplete, L"", 0},
        {std::string(kRigctldMaxCaps + 1, 'x'), Kind::kMalformed, L"", 0},
        {std::string(kRigctldMaxCaps, '\n') + "RPRT 0\n", Kind::kMalformed, L"", 0},
    };
    for (const Case& c : cases) {
        const RigctldReply r = readRigctldCaps(c.received);
        // The messages show only the first 80 bytes, because some rows are longer than
        // kRigctldMaxCaps.
        ASSERT_EQ(r.kind, c.kind) << c.received.substr(0, 80);
        if (c.kind == Kind::kValue) {
            EXPECT_EQ(r.modelName, c.model) << c.received.substr(0, 80);
            EXPECT_EQ(r.length, c.received.size()) << c.received.substr(0, 80);
        }
        if (c.kind == Kind::kError) {
            EXPECT_EQ(r.errorCode, c.code) << c.received;
        }
    }
}

// A dump trickled a byte at a time reads as the whole does, each byte read on from where the
// last one stopped: what the scan has passed is never read again.
TEST(RigctldReply, CapsTrickledByteByByteReadOnFromWhereTheyStopped) {
    const std::string dump = "dump_caps:\nCaps dump for model: 1\nModel name:\tDummy\n"
                             "Mfg name:\tHamlib\nModel name: not this one\n";
    const std::string streams[] = {
        dump + "RPRT 0\n",
        "Model name: IC-7300 \r\nRPRT 0\r\n",
        dump + "RPRT -4\n",
        std::string(kRigctldMaxCaps, '\n') + "RPRT 0\n",
        std::string(kRigctldMaxCaps + 1, 'x'),
    };
    for (const std::string& stream : streams) {
        const RigctldReply whole = readRigctldCaps(stream);
        // One scan goes with one growing buffer: it holds an offset into received, so each stream
        // needs a fresh one.
        RigctldScan scan;
        std::string received;
        RigctldReply last;
        size_t lineEnd = 0;
        for (const char byte : stream) {
            received.push_back(byte);
            // Taken after the push, so it is the offset just past the break: 11 after
            // "dump_caps:\n".
            if (byte == '\n') lineEnd = received.size();
            last = readRigctldCaps(received, scan);
            if (last.kind != Kind::kIncomplete) break;
            // The scan stands just past the last whole line, and goes no further.
            ASSERT_EQ(scan.offset, lineEnd) << received.size();
        }
        EXPECT_EQ(last.kind, whole.kind) << stream.substr(0, 40);
        EXPECT_EQ(last.modelName, whole.modelName) << stream.substr(0, 40);
        EXPECT_EQ(last.length, whole.length) << stream.substr(0, 40);
        EXPECT_EQ(last.errorCode, whole.errorCode) << stream.substr(0, 40);
        // The trickled read must finish on the very byte where the whole reply ends, neither
        // sooner nor later. A malformed stream is not held to a byte count.
        EXPECT_EQ(received.size(), whole.kind == Kind::kValue || whole.kind == Kind::kError
                                       ? whole.length
                                       : received.size());
    }
    // Ties the comparison to a known name, as two readings that were wrong in the same way would
    // still agree.
    EXPECT_EQ(readRigctldCaps(streams[0]).modelName, L"Dummy");
}

// Every cut of a whole reply is either incomplete or, once its last line break is there, the
// reply itself: a reader never takes a part for the whole.
TEST(RigctldReply, EveryCutIsIncompleteUntilTheLastLineBreak) {
    const std::string replies[] = {"14074000\n", "USB\n2400\n", "dump_caps:\nModel name:\tDummy\nRPRT 0\n"};
    // Readers and replies are paired by index. The pointer type picks the readRigctldCaps that
    // takes no scan.
    RigctldReply (*const readers[])(std::string_view) = {readRigctldFrequency, readRigctldMode, readRigctldCaps};
    for (size_t n = 0; n < 3; ++n) {
        const std::string& whole = replies[n];
        // Runs from the empty buffer to one byte short of the whole: for the 9 bytes of
        // "14074000\n", cuts 0 to 8, the last of which has all the digits and lacks only the line
        // break.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            EXPECT_EQ(readers[n](std::string_view(whole).substr(0, cut)).kind, Kind::kIncomplete) << n << "/" << cut;
        }
        EXPECT_EQ(readers[n](whole).kind, Kind::kValue) << n;
    }
}

}  // namespace
