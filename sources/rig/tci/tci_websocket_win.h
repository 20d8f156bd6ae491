// A WebSocket client over WinHTTP for a TCI server (ws://, no TLS), in WinHTTP's asynchronous
// mode: every operation is started, then waited for together with the worker's stop event and a
// deadline, so that a stop, a Save or a silent server never leaves the worker in a blocked call.
// Handles are closed by the worker that opened them; WinHTTP's late callbacks find their
// context still alive, since each handle keeps it until its closing. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <string_view>

struct TciCall;  // what WinHTTP's callback and the worker share

struct TciWebSocket {
    void* session = nullptr;  // HINTERNETs
    void* connection = nullptr;
    void* request = nullptr;
    void* socket = nullptr;
    TciCall* call = nullptr;
    HANDLE stop = nullptr;
};

enum class TciWait { kDone, kTimedOut, kStopped, kFailed, kClosed };

// Connects to address:port (the address as text), asks for the upgrade to a WebSocket and
// takes it, all before the deadline (a GetTickCount64 value). kFailed with why when the server
// could not be reached or did not upgrade (reachedServer then says whether it answered at all);
// kTimedOut when no upgrade came in time. Whatever was opened stays in socket for
// closeTciWebSocket.
TciWait openTciWebSocket(TciWebSocket& socket, HANDLE stop, const std::wstring& address, int port,
                         ULONGLONG deadline, bool& reachedServer, std::string& why);

enum class TciFrame { kText, kBinary };

// The next piece of a frame, at most capacity bytes, waiting for it until the deadline
// (INFINITE-like: ULLONG_MAX). kDone with what came; kClosed when the server closed the
// connection; kFailed with why.
TciWait receiveTciWebSocket(TciWebSocket& socket, char* buffer, DWORD capacity,
                            ULONGLONG deadline, DWORD& received, TciFrame& frame, bool& frameEnds,
                            std::string& why);

// One text frame, sent before the deadline.
TciWait sendTciWebSocket(TciWebSocket& socket, std::string_view text, ULONGLONG deadline,
                         std::string& why);

// Closes every handle (an operation still pending is cancelled, its late callback harmless);
// the socket is empty afterwards.
void closeTciWebSocket(TciWebSocket& socket);
