// The connection to Ham Radio Deluxe and one command/reply exchange on it. Every wait on the
// socket also ends at once when the owning worker's stop event is set. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

// A whole reply must arrive within this time of its command. The limit is on the reply, not on
// each receive: a peer that trickles a byte now and then would otherwise hold the poller for ever.
constexpr DWORD kHrdReplyMilliseconds = 4000;

// The TCP socket (non-blocking, its readiness signalled on ready by WSAEventSelect) and the stop
// event of the worker that owns it. Opened and closed by that worker's thread only.
struct HrdChannel {
    SOCKET socket = INVALID_SOCKET;
    WSAEVENT ready = WSA_INVALID_EVENT;
    HANDLE stop = nullptr;
};

// A new socket and its event; false with the Winsock error in error, and nothing left open, when
// either cannot be had.
bool openHrdChannel(HrdChannel& channel, HANDLE stop, int& error);

// Closes the socket and its event; the channel is empty afterwards.
void closeHrdChannel(HrdChannel& channel);

enum class HrdWait { kDone, kFailed, kTimedOut, kStopped };

// Connects within timeoutMs; after kFailed, error holds the Winsock error.
HrdWait connectHrdChannel(const HrdChannel& channel, const sockaddr_in& address, DWORD timeoutMs,
                          int& error);

// Sends the command's frame and reads one whole reply frame, all within replyMs of the start.
// False when any of it fails: WSAGetLastError() then gives the socket error, WSAETIMEDOUT when the
// time ran out, WSAEINTR when the stop event was set, 0 when the peer closed or the reply's size
// was out of range. The reply is then left as it was.
bool hrdExchange(const HrdChannel& channel, const std::wstring& command, std::wstring& reply,
                 DWORD replyMs = kHrdReplyMilliseconds);
