// The TCP connection to a rig control program (HRD, rigctld, FLRig) and what the poller and each
// program's exchange file share: the waits on it, which also end at once when the owning
// worker's stop event is set, and the steps a program is driven by. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A whole reply must arrive within this time of its command. The limit is on the reply, not on
// each receive: a peer that trickles a byte now and then would otherwise hold the poller for ever.
constexpr DWORD kRigReplyMilliseconds = 4000;
// The limit on a connect.
constexpr DWORD kRigConnectMilliseconds = 3000;

// The TCP socket (non-blocking, its readiness signalled on ready by WSAEventSelect) and the stop
// event of the worker that owns it. Opened and closed by that worker's thread only.
struct RigChannel {
    SOCKET socket = INVALID_SOCKET;
    WSAEVENT ready = WSA_INVALID_EVENT;
    HANDLE stop = nullptr;
};

// A new socket and its event; false with the Winsock error in error, and nothing left open, when
// either cannot be had.
bool openRigChannel(RigChannel& channel, HANDLE stop, int& error);

// Closes the socket and its event; the channel is empty afterwards.
void closeRigChannel(RigChannel& channel);

enum class RigWait { kDone, kFailed, kTimedOut, kStopped };

// Connects within timeoutMs; after kFailed, error holds the Winsock error.
RigWait connectRigChannel(const RigChannel& channel, const sockaddr_in& address, DWORD timeoutMs,
                          int& error);

// All of data, before the deadline (a GetTickCount64 value). False when it cannot be: error is
// then the socket error, WSAETIMEDOUT when the time ran out, WSAEINTR when the stop event was set.
bool sendRigBytes(const RigChannel& channel, std::string_view data, ULONGLONG deadline, int& error);

// What is queued, at most capacity bytes, waiting for the first of them until the deadline:
// the count received, 0 when the peer has closed (error 0), -1 when it fails (error as above).
int receiveRigBytes(const RigChannel& channel, char* buffer, int capacity, ULONGLONG deadline,
                    int& error);

// One connection to a program: the channel and where it leads. A program whose server ends the
// connection after each answer (FLRig's, over HTTP/1.0) connects again through it.
struct RigLink {
    RigChannel channel;
    sockaddr_in address = {};
    // The name or address connected to, for a program that names it in its requests (HTTP's
    // Host).
    std::string host;
    int port = 0;
    // The server ended the connection with its last answer: the next exchange connects again
    // before it sends. That is the server's way, no failure.
    bool spent = false;
    // The connection has carried an answer already, so the server may have closed it since,
    // while it stood idle between polls.
    bool answered = false;
};

// A fresh socket connected to the link's address within timeoutMs; the old one is closed first.
RigWait reconnectRigLink(RigLink& link, DWORD timeoutMs, int& error);

// The text a failed exchange's log line ends with: " (<the socket error>)", or nothing when
// there is none.
std::string rigSocketErrorText(int error);

// What a program's set-up learnt, kept for the connection's polls.
struct RigSession {
    std::wstring radio;  // the radio's name, empty when the program does not tell it
    // The commands HRD's set-up chose and the probe's reply that chose them; unused by the
    // programs whose commands are fixed.
    std::wstring probe;
    std::wstring frequencyCommand;
    std::wstring modeCommand;
};

// What one poll read.
struct RigReading {
    int64_t hertz = 0;
    std::wstring mode;
};

// How a set-up failed, which decides the status line and the log line.
enum class RigSetUpEnd {
    kNoAnswer,  // no answer to the first exchange: why names its command, quoted
    kFailed,    // a later exchange, or an answer that was wrong: why says what went wrong
    kRefused,   // the program said no to a command it needs: why says which, and the status line
                // shows it
};

// What a program that pushes its changes tells the poller while it follows them.
struct RigFollower {
    // The set-up worked; the session names the radio.
    std::function<void(const RigSession& session)> connected;
    // What the program follows, at once each time it changes, and again whenever the program
    // shows it is still there, as each poll of a polled program writes it again.
    std::function<void(const RigReading& reading)> changed;
    // The program answered after the set-up: the connection works, as a poll that worked shows.
    std::function<void()> answered;
};

// One program as the poller drives it: its set-up on a fresh connection and one poll. Each
// returns false, with why, at the first exchange that fails; the poller then closes the
// connection, since a late answer would be read as the answer to the next command.
struct RigSteps {
    bool (*setUp)(RigLink& link, RigSession& session, RigSetUpEnd& end, std::string& why);
    bool (*poll)(RigLink& link, const RigSession& session, RigReading& reading, std::string& why);
    // After a set-up that worked, with the settings file's path (HRD leaves its report of the
    // commands chosen beside it); may be null.
    void (*connected)(const RigSession& session, const std::wstring& settingsFilePath);
    // Instead of setUp and poll, for a program that pushes each change (FlexRadio): the whole
    // connection, its set-up and then each change as it comes, until it fails (why; end says how
    // when the set-up failed before connected was called) or a stop. Null for polled programs.
    void (*follow)(RigLink& link, const RigFollower& follower, RigSetUpEnd& end,
                   std::string& why) = nullptr;
};
