// How a JS8Call datagram reads: the JSON messages JS8Call sends to its UDP server when its API
// is on, {"type": ..., "value": ..., "params": {...}}. Only the type and the few params the
// listener uses are kept. Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class Js8Type {
    kOther,          // a type the listener does not use (RX.ACTIVITY, TX.FRAME, a reply, ...)
    kStationStatus,  // STATION.STATUS: the dial and the offset, on every change
    kRigFreq,        // RIG.FREQ: the same with the band
    kLogQso,         // LOG.QSO: a contact the operator logged
    kPing,           // PING: the program's name and version, every 15 s
};

// A number param: taken when it is a JSON number without an exponent; its whole part (JS8Call
// sends whole hertz).
struct Js8Number {
    bool has = false;
    int64_t value = 0;
};

struct Js8Message {
    Js8Type type = Js8Type::kOther;
    Js8Number dial;
    Js8Number freq;
    Js8Number offset;
    // String params, empty when missing or not a string; cut to the field limit.
    std::wstring band;
    std::wstring call;
    std::wstring name;
    std::wstring version;
};

// A datagram that is a JSON object (within the reader's bounds) with a string member "type";
// false for anything else. A param of the wrong JSON type reads as missing.
bool readJs8Message(std::string_view datagram, Js8Message& message);
