// What one line from a FlexRadio's SmartSDR API says. Platform-free.
//
// The radio greets with "V<version>" and "H<handle>", answers each command "C<seq>|<command>"
// with "R<seq>|<hex code>|<message>" (code 0: done) and, for what a client subscribed to, sends
// status lines "S<handle>|<object> key=value ...". A slice's status line names the slice and
// only the keys that changed, in any order. Lines of any other kind, and any key not read here,
// are left alone: the radio sends many.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class FlexMessageKind {
    kVersion,  // "V..."
    kHandle,   // "H..."
    kReply,    // "R<seq>|<hex code>|..." that reads
    kSlice,    // "S<handle>|slice <n> ..." that reads
    kOther,    // anything else: other status objects, messages, lines that do not read
};

// A value a status line may or may not carry.
template <typename T>
struct FlexKey {
    bool present = false;
    T value{};
};

// The keys of one slice's status line that the program follows.
struct FlexSliceStatus {
    int index = 0;
    FlexKey<int64_t> hertz;  // RF_frequency, in whole hertz
    FlexKey<std::string> mode;
    FlexKey<bool> tx;  // the slice the radio transmits on
    FlexKey<bool> active;
    FlexKey<bool> inUse;  // false: the slice is gone
};

struct FlexMessage {
    FlexMessageKind kind = FlexMessageKind::kOther;
    uint32_t sequence = 0;  // a reply's
    uint32_t code = 0;      // a reply's, 0 when the command was done
    std::string_view text;  // a reply's message: everything after the code's '|' (may be empty)
    FlexSliceStatus slice;
};

// The line as the radio sent it, without its line break. A reply's text points into line.
FlexMessage readFlexLine(std::string_view line);

// A frequency in megahertz as the radio writes it ("14.074000") in whole hertz, read from its
// digits so that no binary fraction rounds it: the nearest hertz. False for anything that is no
// plain decimal number, or past 1,000,000 MHz.
bool flexHertzFromMegahertz(std::string_view text, int64_t& hertz);

// The "model" of an "info" reply's message (model="FLEX-6600",chassis_serial=...), without its
// quotes and cut at the field limit; empty when it has none.
std::wstring flexInfoModel(std::string_view message);

// A reply code as the log and the status line show it: eight hexadecimal digits.
std::string flexCodeText(uint32_t code);
