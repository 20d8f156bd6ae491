// One command/reply exchange with Ham Radio Deluxe on a connected, blocking socket. Win32 only.
#pragma once

#include <winsock2.h>

#include <string>

// Sends the command's frame and reads one reply frame. False when either fails; the reply is
// then left as it was. A receive blocks at most for the socket's receive time-out.
bool hrdExchange(SOCKET s, const std::wstring& command, std::wstring& reply);

// Receives exactly count bytes; false as soon as the peer closes or a receive fails.
bool recvExact(SOCKET s, char* buffer, int count);
