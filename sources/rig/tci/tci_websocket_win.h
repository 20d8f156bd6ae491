// A WebSocket client over WinHTTP for a TCI server (ws://, no TLS), in WinHTTP's asynchronous
// mode: every operation is started, then waited for together with the worker's stop event and a
// deadline, so that a stop, a Save or a silent server never leaves the worker in a blocked call.
// A receive and a send may be outstanding together, so that a quiet server can be asked while
// the client waits for its frames. Handles are closed by the worker that opened them; WinHTTP's
// late callbacks find their context still alive, since each handle keeps it until its closing,
// and so do the buffers WinHTTP was handed: they are the context's, not the worker's. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

// Audio and IQ streams come in binary frames of any size; a client that did not ask for them
// drops them through the receive buffer, which is also the most one receive takes of a text frame.
constexpr DWORD kTciReceiveBytes = 16384;
// The longest text the client sends.
constexpr size_t kTciSendBytes = 64;

struct TciCall;  // what WinHTTP's callback and the worker share, buffers included

struct TciWebSocket {
    void* session = nullptr;  // HINTERNETs
    void* connection = nullptr;
    void* request = nullptr;
    void* socket = nullptr;
    TciCall* call = nullptr;
    HANDLE stop = nullptr;
    bool receiving = false;  // a receive was started and its end not yet taken
    bool sending = false;    // the same for a send
};

enum class TciWait { kDone, kTimedOut, kStopped, kFailed, kClosed };

// Connects to address:port (the address as text), asks for the upgrade to a WebSocket and
// takes it, all before the deadline (a GetTickCount64 value). kFailed with why when the server
// could not be reached or did not upgrade (reachedServer then says whether it answered at all);
// kTimedOut when no upgrade came in time. Whatever was opened stays in socket for
// closeTciWebSocket.
TciWait openTciWebSocket(TciWebSocket& socket, HANDLE stop, const std::wstring& address, int port,
                         ULONGLONG deadline, bool& reachedServer, std::string& why);

// Starts the next receive, into the connection's own buffer; false with why when it cannot.
bool startTciReceive(TciWebSocket& socket, std::string& why);
// Starts sending one text frame (at most kTciSendBytes), copied into the connection's own
// buffer; false with why when it cannot. One send at a time: not while socket.sending.
bool startTciSend(TciWebSocket& socket, std::string_view text, std::string& why);

enum class TciEvent { kReceived, kSent, kTimedOut, kStopped, kFailed };

// Waits for the outstanding receive or send to end, the stop, or the deadline (ULLONG_MAX:
// none); a stop wins over the rest. kFailed with why when Windows cannot wait.
TciEvent awaitTciWebSocket(TciWebSocket& socket, ULONGLONG deadline, std::string& why);

enum class TciFrame { kText, kBinary };

// What one receive brought; text points into the connection's buffer until the next receive.
struct TciPiece {
    std::string_view text;
    TciFrame frame = TciFrame::kBinary;
    bool frameEnds = false;  // the last piece of its frame
};

// After kReceived: kDone with what came, kClosed when the server closed the connection, kFailed
// with why.
TciWait takeTciReceive(TciWebSocket& socket, TciPiece& piece, std::string& why);
// After kSent: kDone, or kFailed with why.
TciWait takeTciSend(TciWebSocket& socket, std::string& why);

// Closes every handle (an operation still pending is cancelled; its late completion writes only
// into buffers that live until the last handle's closing); the socket is empty afterwards.
void closeTciWebSocket(TciWebSocket& socket);

// What became of the connections' shared states, for the tests: how many were made, how many
// ended (every handle closed), how many of those found the guard bytes around their receive
// buffer changed, and in how many WinHTTP wrote into the receive buffer after the connection
// was closed (which, with the buffer on a worker's stack, would have hit whatever came next),
// and how many receives WinHTTP ended only after that close had returned.
struct TciCallTally {
    std::atomic<long> made{0};
    std::atomic<long> ended{0};
    std::atomic<long> guardsBroken{0};
    std::atomic<long> writtenAfterClose{0};
    std::atomic<long> receivesEndedAfterClose{0};
};
TciCallTally& tciCallTally();
