// What the JS8Call listener's status line says. Platform-free.
#pragma once

#include <cstddef>
#include <string>

#include "sources/js8call/js8_message.h"

enum class Js8State : int {
    kListening = 0,  // detail: where
    kHeard = 1,      // detail: the program, with its version once a PING gave it
    kError = 2,      // detail: what went wrong
    kStopped = 3,
    kFailed = 4,  // stopped after an internal failure
};

// The longest detail kept: names and versions come from the network and the line is one label.
constexpr size_t kJs8DetailUnits = 64;

struct Js8Line {
    Js8State state = Js8State::kListening;
    std::wstring detail;
};

inline bool operator==(const Js8Line& a, const Js8Line& b) {
    return a.state == b.state && a.detail == b.detail;
}
inline bool operator!=(const Js8Line& a, const Js8Line& b) { return !(a == b); }

// The line after a message, given the line shown: a PING names the program by its NAME and
// VERSION ("JS8Call" when it gives no name); any other message says JS8Call was heard unless
// the line already names what was heard.
Js8Line js8LineAfter(const Js8Line& shown, const Js8Message& message);

// The listener's state label: where it listens, the program heard, an error; cut to fit.
std::wstring js8StateText(const Js8Line& line);

// text cut to kJs8DetailUnits, never inside a surrogate pair.
std::wstring js8Detail(const std::wstring& text);
