// One connection to a TCI server as a read-only client sees it: the state the server pushes
// (its init block, then every change), of which the client keeps the radio's name and the
// frequency and mode of one receiver's VFO A, until "ready;" says the state has all come. It
// reads text as the WebSocket hands it over; the socket and the clock are the worker's.
// Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// No command of the protocol comes near this; more means the peer is no TCI server or is out of
// step, and the connection cannot go on. The bound holds for one text frame and for text that
// has not yet reached its ';'.
constexpr size_t kTciMaxMessage = 65536;

struct TciClient {
    int receiver = 0;  // the receiver followed: 0 or 1
    std::string pending;  // received text whose ';' has not come
    size_t frameBytes = 0;  // the current text frame's bytes so far
    bool ready = false;
    bool sensed = false;  // a signal reading has come: the server sends one every second
    bool vfoSeen = false;
    int64_t hertz = 0;
    std::string mode;  // as the server names it
    std::wstring radio;
};

// What the text fed in one go brought.
struct TciFeed {
    bool failed = false;  // the connection cannot go on: why says so
    std::string why;
    bool changed = false;  // the followed frequency or mode, or the radio
    bool readyNow = false;  // "ready;" came for the first time
};

// Reads every command the text completes; frameEnds: the text is the last piece of its frame.
// Stops at a failure.
TciFeed feedTci(TciClient& client, std::string_view text, bool frameEnds);

// What the client follows, as the dashboard shows it.
struct TciReading {
    int64_t hertz = 0;
    std::wstring mode;
};

TciReading tciReadingOf(const TciClient& client);

// What the client sends once the state has come: the signal readings every second, which keep a
// server that sends them from falling quiet (see tci_liveness.h for one that does not).
constexpr const char* kTciSensorsRequest = "rx_sensors_enable:true,1000;";
