// What the WSJT-X listener's status line says and what it remembers of the programs it hears.
// Platform-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sources/wsjtx/wsjtx_message.h"

enum class WsjtxState : int {
    kListening = 0,  // detail: where
    kHeard = 1,      // detail: the sender's id, and its version once a Heartbeat gave it
    kClosed = 2,     // detail: the sender's id
    kError = 3,      // detail: what went wrong
    kStopped = 4,
    kFailed = 5,  // stopped after an internal failure
};

// The longest detail kept: ids and versions come from the network and the line is one label.
constexpr size_t kWsjtxDetailUnits = 64;
// The most senders remembered; a flood of made-up ids cannot grow the list or the log.
constexpr size_t kMaxWsjtxSenders = 16;

struct WsjtxLine {
    WsjtxState state = WsjtxState::kListening;
    std::wstring detail;
};

inline bool operator==(const WsjtxLine& a, const WsjtxLine& b) {
    return a.state == b.state && a.detail == b.detail;
}
inline bool operator!=(const WsjtxLine& a, const WsjtxLine& b) { return !(a == b); }

struct WsjtxSender {
    std::wstring id;
    std::wstring version;  // from its newest Heartbeat, empty before one
};

struct WsjtxSenders {
    std::vector<WsjtxSender> heard;
};

// What a message taught about its sender, for the log: only news gets a line.
struct WsjtxNews {
    bool newSender = false;   // the id was not heard before (while the list had room)
    bool newVersion = false;  // a Heartbeat gave a version other than the one known
};

// The line after a decoded message, given the line shown: a Heartbeat names the sender and its
// version, a Close says that sender closed, any other message names its sender unless a
// sender is named already. Notes the sender and its version in senders.
WsjtxLine wsjtxLineAfter(const WsjtxLine& shown, const WsjtxMessage& message,
                         WsjtxSenders& senders, WsjtxNews& news);

// The listener's state label: where it listens, the program heard (with its version once a
// Heartbeat gave it), that program's Close, an error; cut to fit the label.
std::wstring wsjtxStateText(const WsjtxLine& line);

// text cut to kWsjtxDetailUnits, never inside a surrogate pair.
std::wstring wsjtxDetail(const std::wstring& text);
