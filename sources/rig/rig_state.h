// What the rig poller tells the window about its connection (the label's texts are
// rig_state_text.h's). Platform-free.
#pragma once

enum class RigState : int {
    kConnecting = 0,
    kConnected = 1,     // the label also names the radio the program reported
    kNotReachable = 2,  // no connection, or a connection without an answer; retried
    kReconnecting = 3,  // a connection that worked ended; a fresh one follows
    kStopped = 4,
    kCannotResolve = 5,  // the host's name has no IPv4 address (yet); retried
    kFailed = 6,         // stopped after an internal failure
    kRefused = 7,        // the program refused a command of the set-up (the detail); retried
};
