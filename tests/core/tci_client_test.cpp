// A TCI server's text as the client reads it: the commands it follows, the modes' names, the
// recorded init blocks of real servers, and the bounds on what it keeps.
#include "sources/rig/tci/tci_client.h"
#include "sources/rig/tci/tci_command.h"
#include "sources/rig/tci/tci_mode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "status/field_limit.h"

namespace {

// Each row is one command without its ';', and a row whose arguments do not read must come back as
// kOther as a whole, not as a half-filled command. A frequency may carry a fraction and is rounded
// to whole hertz: "14074000.6" gives 14074001. Receiver 100 and a twelve-digit frequency are
// refused.
TEST(TciCommand, WhatEachCommandReads) {
    const struct {
        const char* command;
        TciCommandKind kind;
        int receiver;
        int channel;
        int64_t hertz;
        const char* text;
    } cases[] = {
        {"vfo:0,0,14074000", TciCommandKind::kVfo, 0, 0, 14074000, ""},
        {"VFO:1,1,7074000", TciCommandKind::kVfo, 1, 1, 7074000, ""},
        {"vfo: 0,0,144666050", TciCommandKind::kVfo, 0, 0, 144666050, ""},
        {" vfo : 0 , 0 , 3520000 ", TciCommandKind::kVfo, 0, 0, 3520000, ""},
        {"vfo:0,0,14074000.6", TciCommandKind::kVfo, 0, 0, 14074001, ""},
        {"vfo:0,0,14074000.0", TciCommandKind::kVfo, 0, 0, 14074000, ""},
        {"modulation:0,usb", TciCommandKind::kModulation, 0, 0, 0, "usb"},
        {"Modulation: 1,CWU", TciCommandKind::kModulation, 1, 0, 0, "CWU"},
        {"device:SunSDR2PRO", TciCommandKind::kDevice, 0, 0, 0, "SunSDR2PRO"},
        {"device: ANAN-7000DLE ", TciCommandKind::kDevice, 0, 0, 0, "ANAN-7000DLE"},
        {"ready", TciCommandKind::kReady, 0, 0, 0, ""},
        {"READY", TciCommandKind::kReady, 0, 0, 0, ""},
        {"rx_sensors:0,-93.5", TciCommandKind::kSensors, 0, 0, 0, ""},
        {"rx_channel_sensors:0,0,-101.0", TciCommandKind::kSensors, 0, 0, 0, ""},
        {"rx_channel_sensors_ex:0,0,-101.0,-100.0,-90.0", TciCommandKind::kSensors, 0, 0, 0, ""},
        // The radio started or stopped: not the connection.
        {"start", TciCommandKind::kOther, 0, 0, 0, ""},
        {"stop", TciCommandKind::kOther, 0, 0, 0, ""},
        // What a read-only client does not follow, vendors' own commands among it.
        {"trx:0,true", TciCommandKind::kOther, 0, 0, 0, ""},
        {"split_enable:0,true", TciCommandKind::kOther, 0, 0, 0, ""},
        {"tx_frequency:7070468", TciCommandKind::kOther, 0, 0, 0, ""},
        {"tx_frequency_thetis:7070468,b40m,false,false", TciCommandKind::kOther, 0, 0, 0, ""},
        {"rx_sensors_enable:true,1000", TciCommandKind::kOther, 0, 0, 0, ""},
        {"vfo_limits:0,160000000", TciCommandKind::kOther, 0, 0, 0, ""},
        // Arguments that do not read.
        {"vfo:0,0", TciCommandKind::kOther, 0, 0, 0, ""},
        {"vfo:0,0,-5", TciCommandKind::kOther, 0, 0, 0, ""},
        {"vfo:0,0,14074000,1", TciCommandKind::kOther, 0, 0, 0, ""},
        {"vfo:a,0,14074000", TciCommandKind::kOther, 0, 0, 0, ""},
        {"vfo:100,0,14074000", TciCommandKind::kOther, 0, 0, 0, ""},
        {"vfo:0,0,123456789012", TciCommandKind::kOther, 0, 0, 0, ""},
        {"vfo:0,0,1.2.3", TciCommandKind::kOther, 0, 0, 0, ""},
        {"modulation:0", TciCommandKind::kOther, 0, 0, 0, ""},
        {"modulation:0,", TciCommandKind::kOther, 0, 0, 0, ""},
        {"modulation:0,usb,x", TciCommandKind::kOther, 0, 0, 0, ""},
        {"", TciCommandKind::kOther, 0, 0, 0, ""},
        {":", TciCommandKind::kOther, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        const TciCommand read = readTciCommand(c.command);
        EXPECT_EQ(read.kind, c.kind) << c.command;
        // A wrong kind has already failed the test, so comparing the row's other fields would add
        // nothing; the next rows still run.
        if (read.kind != c.kind) continue;
        // The numbers are compared only for the kinds that carry them. The zeros in the sensor,
        // device, ready and kOther rows are fillers: "tx_frequency:7070468" expects kOther, and
        // its hertz is not looked at.
        if (c.kind == TciCommandKind::kVfo) {
            EXPECT_EQ(read.receiver, c.receiver) << c.command;
            EXPECT_EQ(read.channel, c.channel) << c.command;
            EXPECT_EQ(read.hertz, c.hertz) << c.command;
        }
        if (c.kind == TciCommandKind::kModulation) {
            EXPECT_EQ(read.receiver, c.receiver) << c.command;
        }
        // The text is compared for every kind, so a refused command must not leave part of itself
        // behind: "modulation:0,usb,x" has to give an empty text, not "usb". Spaces around the
        // text go, but its case stays, as "CWU" shows; capitals are the mode table's work.
        EXPECT_EQ(std::string(read.text), c.text) << c.command;
    }
}

TEST(TciMode, TheDashboardsNames) {
    const struct {
        const char* server;
        const wchar_t* shown;
    } cases[] = {
        {"usb", L"USB"},   {"USB", L"USB"},   {"lsb", L"LSB"}, {"digu", L"DIGU"}, {"DIGL", L"DIGL"},
        {"cw", L"CW"},     {"cwl", L"CW"},    {"CWU", L"CW"},  {"am", L"AM"},     {"sam", L"AM"},
        {"dsb", L"DSB"},   {"nfm", L"FM"},    {"wfm", L"FM"},  {"FM", L"FM"},     {"drm", L"DRM"},
        {"rtty", L"RTTY"},
        // Not in the table: as the server names it, in capitals.
        {"ft8", L"FT8"},   {"psk", L"PSK"},   {"Wspr", L"WSPR"},
    };
    for (const auto& c : cases) EXPECT_EQ(tciModeText(c.server), c.shown) << c.server;
    // A name of 5000 letters is in no table, so it takes the path that only capitalizes, and must
    // come out cut to exactly the field's limit.
    EXPECT_EQ(tciModeText(std::string(5000, 'x')).size(), kFieldUnitLimit);
}

// Reads a recording from the source tree, in binary mode so that no line end is converted. A file
// that does not open gives an empty string and no error, so a test has to notice that itself.
std::string fixture(const char* name) {
    std::ifstream file(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/tci/" + name,
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each recorded init block in one frame, as a server sends it on connect, for either receiver.
TEST(TciClient, RecordedInitBlocksOfRealServers) {
    const struct {
        const char* file;
        int receiver;
        int64_t hertz;
        const wchar_t* mode;
    } cases[] = {
        {"expertsdr3-1.1.7.txt", 0, 3520000, L"LSB"},
        {"expertsdr3-1.1.7.txt", 1, 3520000, L"LSB"},
        {"thetis-2.10.3.9.txt", 0, 7070468, L"DIGU"},
        {"thetis-2.10.3.9.txt", 1, 14027329, L"CW"},
        // "stop;" just before "ready;": the radio is not started, the connection goes on.
        {"expertsdr3-1.8-stopped.txt", 0, 144666050, L"USB"},
        {"expertsdr3-1.8-stopped.txt", 1, 1950000, L"AM"},
    };
    for (const auto& c : cases) {
        const std::string block = fixture(c.file);
        // A missing recording stops the test here, under its file name, instead of showing up as a
        // row of wrong readings.
        ASSERT_FALSE(block.empty()) << c.file;
        TciClient client;
        // Set before the feed, because one recording holds the state of both receivers: the same
        // block must read as 7070468 DIGU for receiver 0 and 14027329 CW for receiver 1.
        client.receiver = c.receiver;
        // The last argument says that this piece ends the text frame; here the whole block is one
        // frame.
        const TciFeed feed = feedTci(client, block, true);
        EXPECT_FALSE(feed.failed) << c.file;
        // readyNow belongs to a single feed, and later feeds must report it false, while
        // client.ready is state kept on the client.
        EXPECT_TRUE(feed.readyNow) << c.file;
        EXPECT_TRUE(feed.changed) << c.file;
        EXPECT_TRUE(client.ready) << c.file;
        // The init block alone must not set this; the test of changes below sees it set after an
        // "rx_sensors" command.
        EXPECT_FALSE(client.sensed) << c.file;
        EXPECT_EQ(client.radio, L"SunSDR2PRO") << c.file;
        const TciReading reading = tciReadingOf(client);
        EXPECT_EQ(reading.hertz, c.hertz) << c.file << " rx " << c.receiver;
        EXPECT_EQ(reading.mode, c.mode) << c.file << " rx " << c.receiver;
    }
}

// The same block one command per frame, and cut into pieces anywhere: the same state.
TEST(TciClient, CommandsSplitAnywhereReadTheSame) {
    const std::string block = fixture("thetis-2.10.3.9.txt");
    // Pieces of 1 byte cut inside every command, and the larger sizes put the cuts at other
    // places. A new client for each size keeps one run's leftovers out of the next.
    for (const size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000)}) {
        TciClient client;
        bool ready = false;
        for (size_t at = 0; at < block.size(); at += piece) {
            // Only the last piece ends the frame, so all pieces together form one. With 20 bytes
            // in pieces of 7, the pieces start at 0, 7 and 14; 14 + 7 reaches past 20, so the
            // third, of 6 bytes, is marked as the end.
            const TciFeed feed = feedTci(client, block.substr(at, piece), at + piece >= block.size());
            ASSERT_FALSE(feed.failed);
            // Only one of the many feeds brings "ready;", so its flag has to be remembered across
            // the loop. It also stays false if the recording was empty and the loop never ran.
            ready = ready || feed.readyNow;
        }
        EXPECT_TRUE(ready) << piece;
        EXPECT_EQ(tciReadingOf(client).hertz, 7070468) << piece;
        EXPECT_EQ(tciReadingOf(client).mode, L"DIGU") << piece;
    }
}

// After the state, each change: only the followed receiver's VFO A and mode are changes.
TEST(TciClient, ChangesOfTheFollowedReceiverOnly) {
    // The rows run in order on one client, so each expected frequency and mode is the state left
    // by all rows so far, not by its own frame alone. Moving a row changes what the following ones
    // should expect.
    const struct {
        const char* frame;
        bool changed;
        int64_t hertz;
        const wchar_t* mode;
    } steps[] = {
        {"vfo:0,0,14074000;", true, 14074000, L"USB"},
        {"vfo:0,0,14074000;", false, 14074000, L"USB"},
        {"VFO:0,0,14076000;MODULATION:0,DIGU;", true, 14076000, L"DIGU"},
        {"vfo:0,1,7000000;", false, 14076000, L"DIGU"},
        {"vfo:1,0,7000000;modulation:1,cw;", false, 14076000, L"DIGU"},
        {"trx:0,true;split_enable:0,true;tx_frequency:14080000;", false, 14076000, L"DIGU"},
        {"stop;start;", false, 14076000, L"DIGU"},
        {"rx_sensors:0,-97.0;", false, 14076000, L"DIGU"},
        {"modulation:0,cw;vfo:0,0,7030000;", true, 7030000, L"CW"},
    };
    TciClient client;
    // The starting point is 7074000 USB, so the first row changes the frequency and keeps the
    // mode. The receiver is left at its default, which the rows need to be 0.
    ASSERT_TRUE(feedTci(client, "device:Thetis;vfo:0,0,7074000;modulation:0,usb;ready;", true).readyNow);
    for (const auto& s : steps) {
        const TciFeed feed = feedTci(client, s.frame, true);
        EXPECT_FALSE(feed.failed) << s.frame;
        EXPECT_FALSE(feed.readyNow) << s.frame;
        // A change means a new value, not just a command: the second row repeats 14074000 and must
        // report none. A frame with two changes, as in the third row, still gives one flag.
        EXPECT_EQ(feed.changed, s.changed) << s.frame;
        EXPECT_EQ(tciReadingOf(client).hertz, s.hertz) << s.frame;
        EXPECT_EQ(tciReadingOf(client).mode, s.mode) << s.frame;
    }
    // Set by the "rx_sensors" row, although that frame counted as no change.
    EXPECT_TRUE(client.sensed);
    EXPECT_EQ(client.radio, L"Thetis");
}

// A text frame over the bound, or text that never reaches its ';', ends the connection; at the
// bound itself it does not.
TEST(TciClient, BoundsOnFramesAndCommands) {
    {
        TciClient client;
        // A frame of nothing but ';' holds only empty commands, so no text piles up and the
        // frame's length alone is tested. Feeding it twice shows that the count starts again after
        // a frame has ended.
        const std::string frame(kTciMaxMessage, ';');
        EXPECT_FALSE(feedTci(client, frame, true).failed);
        EXPECT_FALSE(feedTci(client, frame, true).failed);
    }
    {
        TciClient client;
        // Two halves of one unfinished frame add up to exactly the bound, 32768 + 32768 = 65536,
        // and pass. The single ';' after them is byte 65537 of the same frame and fails.
        const std::string half(kTciMaxMessage / 2, ';');
        EXPECT_FALSE(feedTci(client, half, false).failed);
        EXPECT_FALSE(feedTci(client, half, false).failed);
        const TciFeed feed = feedTci(client, ";", true);
        EXPECT_TRUE(feed.failed);
        EXPECT_EQ(feed.why, "a text frame longer than 65536 bytes");
    }
    {
        // Several frames, none too long, with no ';' between them.
        TciClient client;
        // Each frame is a quarter of the bound and ends properly, so the frame bound is never
        // reached. The unfinished command grows across them to 4 * 16384 = 65536, which is still
        // allowed; one more 'x' is too many.
        const std::string frame(kTciMaxMessage / 4, 'x');
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(feedTci(client, frame, true).failed) << i;
        const TciFeed feed = feedTci(client, "x", true);
        EXPECT_TRUE(feed.failed);
        EXPECT_EQ(feed.why, "a command without ';' longer than 65536 bytes");
        // Even the feed that fails must not leave more than the bound in memory.
        EXPECT_LE(client.pending.size(), kTciMaxMessage);
    }
    {
        // A command may span frames.
        TciClient client;
        // The end of a frame does not end a command, only ';' does. Otherwise this first part
        // would be read as a frequency of 1407 Hz and "4000;" as a command of its own.
        EXPECT_FALSE(feedTci(client, "vfo:0,0,1407", true).failed);
        EXPECT_FALSE(feedTci(client, "4000;", true).failed);
        EXPECT_EQ(client.hertz, 14074000);
        EXPECT_TRUE(client.pending.empty());
    }
    {
        // A radio name past the field's limit is cut to it.
        TciClient client;
        // The name is stored as soon as its command is read; no "ready;" is needed first.
        feedTci(client, "device:" + std::string(3000, 'n') + ";", true);
        EXPECT_EQ(client.radio.size(), kFieldUnitLimit);
    }
}

}  // namespace
