#include "sources/hrd_exchange_win.h"

#include <climits>
#include <vector>

#include "sources/hrd_frame.h"
#include "base/worker_signal_win.h"

namespace {

// Waits until the socket reports something (its events are then read and the ready event
// cleared), the stop event is set or the deadline, a GetTickCount64 value, passes.
HrdWait waitReady(const HrdChannel& channel, ULONGLONG deadline, WSANETWORKEVENTS& events,
                  int& error) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return HrdWait::kTimedOut;
    switch (waitForStopOr(channel.stop, channel.ready, static_cast<DWORD>(deadline - now))) {
        case WorkerWake::kTimedOut:
            return HrdWait::kTimedOut;
        case WorkerWake::kStop:
            return HrdWait::kStopped;
        case WorkerWake::kFailed:
            error = static_cast<int>(GetLastError());
            return HrdWait::kFailed;
        case WorkerWake::kEvent:
            break;
    }
    if (WSAEnumNetworkEvents(channel.socket, channel.ready, &events) == SOCKET_ERROR) {
        error = WSAGetLastError();
        return HrdWait::kFailed;
    }
    return HrdWait::kDone;
}

// The Winsock error that tells the caller why a wait did not end in readiness.
int waitError(HrdWait outcome, int error) {
    if (outcome == HrdWait::kTimedOut) return WSAETIMEDOUT;
    if (outcome == HrdWait::kStopped) return WSAEINTR;
    return error;
}

bool sendAll(const HrdChannel& channel, const char* data, int count, ULONGLONG deadline,
             int& error) {
    int sent = 0;
    while (sent < count) {
        const int n = send(channel.socket, data + sent, count - sent, 0);
        if (n != SOCKET_ERROR) {
            sent += n;
            continue;
        }
        error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) return false;
        error = 0;
        WSANETWORKEVENTS events;
        const HrdWait outcome = waitReady(channel, deadline, events, error);
        if (outcome != HrdWait::kDone) {
            error = waitError(outcome, error);
            return false;
        }
    }
    return true;
}

// Exactly count bytes; false as soon as the peer closes (error 0), a receive fails, the time
// runs out or a stop comes.
bool receiveAll(const HrdChannel& channel, char* buffer, int count, ULONGLONG deadline,
                int& error) {
    int received = 0;
    while (received < count) {
        const int n = recv(channel.socket, buffer + received, count - received, 0);
        if (n == 0) {
            error = 0;
            return false;
        }
        if (n != SOCKET_ERROR) {
            received += n;
            continue;
        }
        error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) return false;
        error = 0;
        // Nothing queued: wait for more, or for the close, which the next receive reports.
        WSANETWORKEVENTS events;
        const HrdWait outcome = waitReady(channel, deadline, events, error);
        if (outcome != HrdWait::kDone) {
            error = waitError(outcome, error);
            return false;
        }
    }
    return true;
}

bool exchangeWithin(const HrdChannel& channel, const std::wstring& command, std::wstring& reply,
                    ULONGLONG deadline, int& error) {
    const std::string frame = buildHrdFrame(command);
    if (frame.size() > static_cast<size_t>(INT_MAX)) return false;
    if (!sendAll(channel, frame.data(), static_cast<int>(frame.size()), deadline, error)) {
        return false;
    }

    char sizeField[4];
    if (!receiveAll(channel, sizeField, sizeof sizeField, deadline, error)) return false;
    const uint32_t size = readHrdFrameSize(sizeField);
    // Checked before anything is allocated, so a hostile size cannot make us reserve more.
    if (!isValidHrdReplySize(size)) return false;

    std::vector<char> rest(size - sizeof sizeField);
    if (!receiveAll(channel, rest.data(), static_cast<int>(rest.size()), deadline, error)) {
        return false;
    }
    reply = decodeHrdReplyBody(rest.data(), rest.size());
    return true;
}

}  // namespace

bool openHrdChannel(HrdChannel& channel, HANDLE stop, int& error) {
    channel = HrdChannel();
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
        error = WSAGetLastError();
        closeHrdChannel(channel);
        return false;
    }
    return true;
}

void closeHrdChannel(HrdChannel& channel) {
    if (channel.socket != INVALID_SOCKET) closesocket(channel.socket);
    if (channel.ready != WSA_INVALID_EVENT) WSACloseEvent(channel.ready);
    channel.socket = INVALID_SOCKET;
    channel.ready = WSA_INVALID_EVENT;
}

HrdWait connectHrdChannel(const HrdChannel& channel, const sockaddr_in& address, DWORD timeoutMs,
                          int& error) {
    error = 0;
    if (connect(channel.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return HrdWait::kDone;
    }
    error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return HrdWait::kFailed;
    error = 0;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        WSANETWORKEVENTS events;
        const HrdWait outcome = waitReady(channel, deadline, events, error);
        if (outcome != HrdWait::kDone) return outcome;
        if (events.lNetworkEvents & FD_CONNECT) {
            error = events.iErrorCode[FD_CONNECT_BIT];
            return error == 0 ? HrdWait::kDone : HrdWait::kFailed;
        }
    }
}

bool hrdExchange(const HrdChannel& channel, const std::wstring& command, std::wstring& reply,
                 DWORD replyMs) {
    int error = 0;
    const bool done = exchangeWithin(channel, command, reply, GetTickCount64() + replyMs, error);
    WSASetLastError(done ? 0 : error);
    return done;
}
