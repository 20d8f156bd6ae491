// How the replies of Hamlib's rigctld read. Platform-free.
//
// rigctld answers each command with lines ending in '\n': a value per line, or the one line
// "RPRT <n>" (n negative) when the command failed. The reader takes a reply from the front of
// what has arrived so far and says whether it is whole yet, so the worker can keep receiving
// until it is, and never past the byte bounds below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The plain forms ask for one value each; the model name comes from the capabilities dump in
// the extended form, whose reply always ends with an "RPRT" line.
constexpr char kRigctldFrequencyCommand[] = "f\n";
constexpr char kRigctldModeCommand[] = "m\n";
constexpr char kRigctldCapsCommand[] = "+\\dump_caps\n";

// The longest line a frequency or mode reply may have, and the longest capabilities dump.
constexpr size_t kRigctldMaxLine = 1024;
constexpr size_t kRigctldMaxCaps = 65536;

enum class RigctldReplyKind {
    kIncomplete,  // more bytes are needed
    kValue,       // the value the command asked for
    kError,       // an "RPRT" line where a value was due, or a dump that ended in an error
    kMalformed,   // not a reply to this command; the connection cannot be trusted to stay in step
};

struct RigctldReply {
    RigctldReplyKind kind = RigctldReplyKind::kIncomplete;
    // How many bytes the reply took from the front of the stream (kValue and kError).
    size_t length = 0;
    // The code of an "RPRT" line.
    int64_t errorCode = 0;
    int64_t hertz = 0;
    std::wstring mode;
    int64_t passband = 0;
    // The model name of a capabilities dump, empty when it has none; cut at the field limit.
    std::wstring modelName;
};

// How far the reading of one reply has come, kept between calls as its bytes arrive, so that a
// long reply trickled a byte at a time is not read again from its first byte at each one. Only
// the capabilities dump is long enough to need it; the other readers take it and leave it be.
struct RigctldScan {
    size_t offset = 0;  // the first byte after the last whole line read
    bool haveModel = false;
    size_t modelStart = 0;  // the model name, as a place in the bytes (they may move as they grow)
    size_t modelLength = 0;
};

// One line, a whole number of hertz (a fraction, which some versions print, is dropped).
RigctldReply readRigctldFrequency(std::string_view received);
// Two lines: the mode and the passband in hertz.
RigctldReply readRigctldMode(std::string_view received);
// Lines up to the one that ends with "RPRT <n>": kValue with the "Model name:" line's value
// when n is 0, kError otherwise (a program that speaks rigctld's protocol without the dump).
// scan starts empty for each reply and goes with every later call for it, received having only
// grown at its end.
RigctldReply readRigctldCaps(std::string_view received, RigctldScan& scan);
RigctldReply readRigctldCaps(std::string_view received);

// The readers as the exchange calls them, each with the reply's scan.
using RigctldReader = RigctldReply (*)(std::string_view received, RigctldScan& scan);
RigctldReply readRigctldFrequency(std::string_view received, RigctldScan& scan);
RigctldReply readRigctldMode(std::string_view received, RigctldScan& scan);
