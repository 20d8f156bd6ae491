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
    kNotInstalled = 8,   // a program reached on this machine is not installed here; retried
    // A program reached on this machine was closed while followed; followed again once it runs
    // again (it is not started to find out) or after a Save.
    kProgramClosed = 9,
};
