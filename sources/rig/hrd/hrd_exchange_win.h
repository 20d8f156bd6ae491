// Ham Radio Deluxe's command/reply exchange on a rig link, and its set-up and poll as the rig
// poller drives them. Every wait on the socket also ends at once when the owning worker's stop
// event is set. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "sources/rig/rig_link_win.h"

constexpr DWORD kHrdReplyMilliseconds = kRigReplyMilliseconds;

// Sends the command's frame and reads one whole reply frame, all within replyMs of the start.
// False when any of it fails: WSAGetLastError() then gives the socket error, WSAETIMEDOUT when the
// time ran out, WSAEINTR when the stop event was set, 0 when the peer closed or the reply's size
// was out of range. The reply is then left as it was.
bool hrdExchange(const RigChannel& channel, const std::wstring& command, std::wstring& reply,
                 DWORD replyMs = kHrdReplyMilliseconds);

// "Get ID", "Get Context", "Get Radio" and the mode probe, then frequency and mode per poll.
extern const RigSteps kHrdSteps;
