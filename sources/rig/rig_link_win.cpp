/*
 * Gives a non-blocking TCP socket connect, send and receive calls that wait no longer than a time
 * limit and end early on a stop. Each call tries the socket first and waits on the channel's event
 * only when Winsock answers WSAEWOULDBLOCK; sending and receiving then try again. The channel must
 * be opened before any of them, and one event serves all the waits, so a wake may be for something
 * other than what the caller hoped for.
 */
#include "sources/rig/rig_link_win.h"

#include <climits>

#include "base/error_text_win.h"
#include "base/worker_signal_win.h"

namespace {

// Waits until the socket reports something (its events are then read and the ready event
// cleared), the stop event is set or the deadline, a GetTickCount64 value, passes.
RigWait waitReady(const RigChannel& channel, ULONGLONG deadline, WSANETWORKEVENTS& events,
                  int& error) {
    const ULONGLONG now = GetTickCount64();
    // Keeps the unsigned subtraction below from wrapping. Once the deadline has passed, the result
    // is a timeout even if the socket has something to report.
    if (now >= deadline) return RigWait::kTimedOut;
    switch (waitForStopOr(channel.stop, channel.ready, static_cast<DWORD>(deadline - now))) {
        case WorkerWake::kTimedOut:
            return RigWait::kTimedOut;
        case WorkerWake::kStop:
            return RigWait::kStopped;
        case WorkerWake::kFailed:
            error = static_cast<int>(GetLastError());
            return RigWait::kFailed;
        case WorkerWake::kEvent:
            break;
    }
    // WSACreateEvent makes a manual-reset event: if it were not cleared here, the next wait would
    // return at once and the callers' loops would spin.
    if (WSAEnumNetworkEvents(channel.socket, channel.ready, &events) == SOCKET_ERROR) {
        error = WSAGetLastError();
        return RigWait::kFailed;
    }
    return RigWait::kDone;
}

// The Winsock error that tells the caller why a wait did not end in readiness.
int waitError(RigWait outcome, int error) {
    if (outcome == RigWait::kTimedOut) return WSAETIMEDOUT;
    if (outcome == RigWait::kStopped) return WSAEINTR;
    return error;
}

}  // namespace

// Overwrites the channel without closing what it held, so an open one must go through
// closeRigChannel first, as reconnectRigLink does.
bool openRigChannel(RigChannel& channel, HANDLE stop, int& error) {
    channel = RigChannel();
    channel.stop = stop;
    channel.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (channel.socket == INVALID_SOCKET) {
        error = WSAGetLastError();
        return false;
    }
    channel.ready = WSACreateEvent();
    // Also makes the socket non-blocking, so that no call on it can wait past a stop.
    if (channel.ready == WSA_INVALID_EVENT ||
        WSAEventSelect(channel.socket, channel.ready, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) ==
            SOCKET_ERROR) {
        // Read before the clean-up, whose own calls could replace the last error.
        error = WSAGetLastError();
        closeRigChannel(channel);
        return false;
    }
    return true;
}

// Resetting both fields makes a second call do nothing. The stop event belongs to the worker and
// is left alone.
void closeRigChannel(RigChannel& channel) {
    if (channel.socket != INVALID_SOCKET) closesocket(channel.socket);
    if (channel.ready != WSA_INVALID_EVENT) WSACloseEvent(channel.ready);
    channel.socket = INVALID_SOCKET;
    channel.ready = WSA_INVALID_EVENT;
}

RigWait connectRigChannel(const RigChannel& channel, const sockaddr_in& address, DWORD timeoutMs,
                          int& error) {
    error = 0;
    if (connect(channel.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return RigWait::kDone;
    }
    error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return RigWait::kFailed;
    error = 0;
    // Fixed once before the loop, so wakes for other events do not lengthen the time allowed.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        WSANETWORKEVENTS events;
        const RigWait outcome = waitReady(channel, deadline, events, error);
        if (outcome != RigWait::kDone) return outcome;
        if (events.lNetworkEvents & FD_CONNECT) {
            // FD_CONNECT reports failure as well as success; a refused connection shows up here as
            // a nonzero code.
            error = events.iErrorCode[FD_CONNECT_BIT];
            return error == 0 ? RigWait::kDone : RigWait::kFailed;
        }
    }
}

bool sendRigBytes(const RigChannel& channel, std::string_view data, ULONGLONG deadline, int& error) {
    if (data.size() > static_cast<size_t>(INT_MAX)) return false;
    const int count = static_cast<int>(data.size());
    int sent = 0;
    while (sent < count) {
        // The socket may take only part of the data: if it takes 4 of 10 bytes, the next round
        // offers the remaining 6.
        const int n = send(channel.socket, data.data() + sent, count - sent, 0);
        if (n != SOCKET_ERROR) {
            sent += n;
            continue;
        }
        error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) return false;
        error = 0;
        // The events are not looked at: after any wake the next send itself tells whether there is
        // room or the connection has failed.
        WSANETWORKEVENTS events;
        const RigWait outcome = waitReady(channel, deadline, events, error);
        if (outcome != RigWait::kDone) {
            error = waitError(outcome, error);
            return false;
        }
    }
    return true;
}

int receiveRigBytes(const RigChannel& channel, char* buffer, int capacity, ULONGLONG deadline,
                    int& error) {
    for (;;) {
        // Receiving comes before waiting because an earlier wait may already have cleared the
        // signal for bytes still queued. It also means that queued bytes are returned even when
        // the deadline has passed.
        const int n = recv(channel.socket, buffer, capacity, 0);
        if (n == 0) {
            error = 0;
            return 0;
        }
        if (n != SOCKET_ERROR) return n;
        error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) return -1;
        error = 0;
        // Nothing queued: wait for more, or for the close, which the next receive reports.
        WSANETWORKEVENTS events;
        const RigWait outcome = waitReady(channel, deadline, events, error);
        if (outcome != RigWait::kDone) {
            error = waitError(outcome, error);
            return -1;
        }
    }
}

// Only the channel is replaced; spent and answered keep their values for the caller to update.
// After a failed connect the new socket stays open in the link until it is closed.
RigWait reconnectRigLink(RigLink& link, DWORD timeoutMs, int& error) {
    const HANDLE stop = link.channel.stop;
    closeRigChannel(link.channel);
    if (!openRigChannel(link.channel, stop, error)) return RigWait::kFailed;
    return connectRigChannel(link.channel, link.address, timeoutMs, error);
}

std::string rigSocketErrorText(int error) {
    return error ? " (" + describeSystemError(static_cast<unsigned long>(error)) + ")" : std::string();
}
