// What one command from a TCI server says. Platform-free.
//
// A server sends commands as text "name:arg1,arg2,...;" (several may share a WebSocket frame),
// in any letter case, with blanks around the arguments in some servers' output. Only what a
// read-only client follows is read here; every other command, vendors' own among them, is
// kOther and left alone.
#pragma once

#include <cstdint>
#include <string_view>

enum class TciCommandKind {
    kVfo,         // "vfo:<rx>,<channel>,<Hz>"
    kModulation,  // "modulation:<rx>,<mode>"
    kDevice,      // "device:<name>": the radio
    kReady,       // "ready": the server's state has all come
    kSensors,     // a signal reading: "rx_sensors:..." or "rx_channel_sensors[_ex]:..."
    kOther,       // anything else, and the commands above when their arguments do not read
};

struct TciCommand {
    TciCommandKind kind = TciCommandKind::kOther;
    int receiver = 0;
    int channel = 0;
    int64_t hertz = 0;
    std::string_view text;  // the mode or the device name, blanks trimmed; points into the command
};

// One command without its ';'.
TciCommand readTciCommand(std::string_view command);
