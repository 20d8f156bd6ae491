#include "sources/rig/tci/tci_websocket_win.h"

#include <winhttp.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "base/error_text_win.h"

namespace {

// Bytes of a known pattern on either side of the receive buffer: a write past either end shows
// when the state ends.
constexpr size_t kGuardBytes = 64;
constexpr unsigned char kGuard = 0xA5;

}  // namespace

// How one outstanding operation ended, as WinHTTP's callback reports it.
struct TciOperation {
    HANDLE done = nullptr;  // manual-reset: set by the callback when the operation has ended
    DWORD status = 0;       // the WinHTTP callback status that ended it
    DWORD error = 0;        // with WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
    DWORD bytes = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type = WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
};

// At most one receive (or one step of the upgrade) and one send are outstanding on a
// connection; their completions, whichever handle WinHTTP reports them on, land here. Each
// handle that carries the state as its context keeps it alive until WinHTTP says the handle is
// closing, and so does the worker until it has closed them all. The buffers WinHTTP was handed
// are in it: WinHTTP may complete a cancelled receive after WinHttpCloseHandle has returned, and
// it then writes into memory still this state's, never into a worker's stack.
struct TciCall {
    std::atomic<long> refs{1};
    std::atomic<bool> connected{false};  // the TCP connection to the server was made
    std::atomic<bool> upgraded{false};   // from here on an error names its WebSocket operation
    std::atomic<bool> closed{false};     // the worker has closed every handle
    std::mutex lock;
    TciOperation receive;  // the upgrade's steps, then each receive
    TciOperation send;
    unsigned char guardBefore[kGuardBytes];
    char received[kTciReceiveBytes];
    unsigned char guardAfter[kGuardBytes];
    char sent[kTciSendBytes];
    DWORD sentBytes = 0;
};

TciCallTally& tciCallTally() {
    static TciCallTally tally;
    return tally;
}

namespace {

bool allGuard(const void* bytes, size_t size) {
    const auto* byte = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        if (byte[i] != kGuard) return false;
    }
    return true;
}

void release(TciCall* call) {
    if (call->refs.fetch_sub(1) != 1) return;
    TciCallTally& tally = tciCallTally();
    if (!allGuard(call->guardBefore, kGuardBytes) || !allGuard(call->guardAfter, kGuardBytes))
        tally.guardsBroken.fetch_add(1);
    if (call->closed.load() && !allGuard(call->received, kTciReceiveBytes))
        tally.writtenAfterClose.fetch_add(1);
    for (HANDLE done : {call->receive.done, call->send.done}) {
        if (done != nullptr) CloseHandle(done);
    }
    delete call;
    tally.ended.fetch_add(1);
}

// A new state with its events, held by the worker; null when Windows gives no event.
TciCall* newCall() {
    TciCall* call = new TciCall;
    tciCallTally().made.fetch_add(1);
    std::memset(call->guardBefore, kGuard, kGuardBytes);
    std::memset(call->guardAfter, kGuard, kGuardBytes);
    call->receive.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    call->send.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (call->receive.done != nullptr && call->send.done != nullptr) return call;
    release(call);
    return nullptr;
}

void finish(TciCall* call, TciOperation& operation, DWORD status, DWORD error, DWORD bytes,
            WINHTTP_WEB_SOCKET_BUFFER_TYPE type) {
    if (&operation == &call->receive && call->closed.load())
        tciCallTally().receivesEndedAfterClose.fetch_add(1);
    {
        std::lock_guard<std::mutex> held(call->lock);
        operation.status = status;
        operation.error = error;
        operation.bytes = bytes;
        operation.type = type;
    }
    SetEvent(operation.done);
}

// An error's operation: once upgraded, a WebSocket error names it; before, it is the upgrade's.
TciOperation& failedOperation(TciCall* call, LPVOID info, DWORD length) {
    if (!call->upgraded.load() || length < sizeof(WINHTTP_WEB_SOCKET_ASYNC_RESULT)) return call->receive;
    const auto* result = static_cast<const WINHTTP_WEB_SOCKET_ASYNC_RESULT*>(info);
    return result->Operation == WINHTTP_WEB_SOCKET_SEND_OPERATION ? call->send : call->receive;
}

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    TciCall* call = reinterpret_cast<TciCall*>(context);
    if (call == nullptr) return;
    constexpr auto kBinary = WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            release(call);
            break;
        case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
            call->connected.store(true);
            break;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            finish(call, call->receive, status, 0, 0, kBinary);
            break;
        case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
            finish(call, call->send, status, 0, 0, kBinary);
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
            const auto* read = static_cast<const WINHTTP_WEB_SOCKET_STATUS*>(info);
            const DWORD bytes = read ? read->dwBytesTransferred : 0;
            finish(call, call->receive, status, 0, bytes,
                   read ? read->eBufferType : WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
            // A WebSocket's error result starts with the same structure.
            const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
            finish(call, failedOperation(call, info, length), status,
                   result ? result->dwError : ERROR_WINHTTP_INTERNAL_ERROR, 0, kBinary);
            break;
        }
        default:
            break;
    }
}

// Makes the call the handle's context, kept until the handle closes; false when it cannot be.
bool carryCall(HINTERNET handle, TciCall* call) {
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(call);
    call->refs.fetch_add(1);
    if (WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) return true;
    call->refs.fetch_sub(1);
    return false;
}

void begin(TciCall* call, TciOperation& operation) {
    ResetEvent(operation.done);
    std::lock_guard<std::mutex> held(call->lock);
    operation.status = 0;
    operation.error = 0;
    operation.bytes = 0;
}

// Milliseconds until the deadline (ULLONG_MAX: none), 0 once it has passed.
DWORD millisecondsUntil(ULONGLONG deadline) {
    if (deadline == ULLONG_MAX) return INFINITE;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return 0;
    return static_cast<DWORD>(deadline - now < 0xFFFFFFF0ull ? deadline - now : 0xFFFFFFF0ull);
}

// Waits for the stop or the first of the events given (earlier ones win when several are set)
// until the deadline: the index of the event that ended it, or -1 stopped, -2 timed out,
// -3 failed.
int awaitAny(HANDLE stop, const HANDLE* events, DWORD count, ULONGLONG deadline) {
    HANDLE handles[3] = {stop};
    for (DWORD i = 0; i < count && i < 2; ++i) handles[i + 1] = events[i];
    const DWORD total = count < 2 ? count + 1 : 3;
    const DWORD waited = WaitForMultipleObjects(total, handles, FALSE, millisecondsUntil(deadline));
    if (waited == WAIT_OBJECT_0) return -1;
    if (waited > WAIT_OBJECT_0 && waited < WAIT_OBJECT_0 + total)
        return static_cast<int>(waited - WAIT_OBJECT_0 - 1);
    return waited == WAIT_TIMEOUT ? -2 : -3;
}

// The operation's outcome, once it has ended: the status it ended with, and the rest.
DWORD outcome(TciCall* call, const TciOperation& operation, DWORD& error, DWORD& bytes,
              WINHTTP_WEB_SOCKET_BUFFER_TYPE& type) {
    std::lock_guard<std::mutex> held(call->lock);
    error = operation.error;
    bytes = operation.bytes;
    type = operation.type;
    return operation.status;
}

std::string errorText(DWORD error) { return describeSystemError(error); }

// A step of the upgrade: started, then waited for until the status wanted. kFailed with why
// (what failed).
TciWait run(TciWebSocket& socket, BOOL started, DWORD wanted, ULONGLONG deadline,
            const char* what, std::string& why) {
    if (!started) {
        why = std::string(what) + " failed: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    const int waited = awaitAny(socket.stop, &socket.call->receive.done, 1, deadline);
    if (waited == -1) return TciWait::kStopped;
    if (waited == -2) return TciWait::kTimedOut;
    DWORD error = waited == 0 ? 0 : GetLastError(), bytes = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type;
    if (waited == 0 && outcome(socket.call, socket.call->receive, error, bytes, type) == wanted)
        return TciWait::kDone;
    why = std::string(what) + " failed: " + errorText(error);
    return TciWait::kFailed;
}

}  // namespace

namespace {

// The session, the connection and the request, each carrying the call. kFailed with why.
TciWait openHandles(TciWebSocket& socket, const std::wstring& address, int port,
                    std::string& why) {
    // A TCI server is on this PC or the shack's network, never behind a proxy.
    socket.session = WinHttpOpen(L"Vantrel", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    // The callback first: the call is carried only by a handle whose closing will be told.
    if (socket.session == nullptr ||
        WinHttpSetStatusCallback(socket.session, onStatus,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                                     WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK ||
        !carryCall(socket.session, socket.call)) {
        why = "WinHTTP cannot be opened: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    socket.connection = WinHttpConnect(socket.session, address.c_str(),
                                       static_cast<INTERNET_PORT>(port), 0);
    if (socket.connection == nullptr || !carryCall(socket.connection, socket.call)) {
        why = "WinHTTP cannot connect: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    socket.request = WinHttpOpenRequest(socket.connection, L"GET", L"/", nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    if (socket.request == nullptr || !carryCall(socket.request, socket.call) ||
        !WinHttpSetOption(socket.request, WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0)) {
        why = "WinHTTP cannot make the WebSocket request: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    return TciWait::kDone;
}

TciWait upgrade(TciWebSocket& socket, ULONGLONG deadline, std::string& why) {
    TciCall* call = socket.call;
    begin(call, call->receive);
    TciWait step = run(socket,
                       WinHttpSendRequest(socket.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr,
                                          0, 0, reinterpret_cast<DWORD_PTR>(call)),
                       WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, deadline, "the connection",
                       why);
    if (step != TciWait::kDone) return step;
    begin(call, call->receive);
    step = run(socket, WinHttpReceiveResponse(socket.request, nullptr),
               WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, deadline,
               "the answer to the WebSocket upgrade", why);
    if (step != TciWait::kDone) return step;

    DWORD code = 0;
    DWORD size = sizeof code;
    if (!WinHttpQueryHeaders(socket.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX) ||
        code != 101) {
        why = "the server answered the WebSocket upgrade with HTTP " + std::to_string(code) +
              ", not 101";
        return TciWait::kFailed;
    }
    call->upgraded.store(true);
    call->refs.fetch_add(1);
    socket.socket = WinHttpWebSocketCompleteUpgrade(socket.request, reinterpret_cast<DWORD_PTR>(call));
    if (socket.socket == nullptr) {
        call->refs.fetch_sub(1);
        why = "the WebSocket upgrade failed: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    WinHttpCloseHandle(socket.request);
    socket.request = nullptr;
    return TciWait::kDone;
}

}  // namespace

TciWait openTciWebSocket(TciWebSocket& socket, HANDLE stop, const std::wstring& address, int port,
                         ULONGLONG deadline, bool& reachedServer, std::string& why) {
    socket = TciWebSocket();
    socket.stop = stop;
    socket.call = newCall();
    reachedServer = false;
    if (socket.call == nullptr) {
        why = "no event for the connection: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    TciWait opened = openHandles(socket, address, port, why);
    if (opened == TciWait::kDone) opened = upgrade(socket, deadline, why);
    reachedServer = socket.call->connected.load();
    return opened;
}

bool startTciReceive(TciWebSocket& socket, std::string& why) {
    TciCall* call = socket.call;
    begin(call, call->receive);
    const DWORD started =
        WinHttpWebSocketReceive(socket.socket, call->received, kTciReceiveBytes, nullptr, nullptr);
    if (started != NO_ERROR && started != ERROR_IO_PENDING) {
        why = "the connection failed: " + errorText(started);
        return false;
    }
    socket.receiving = true;
    return true;
}

bool startTciSend(TciWebSocket& socket, std::string_view text, std::string& why) {
    TciCall* call = socket.call;
    if (socket.sending || text.size() > kTciSendBytes) {
        why = "\"" + std::string(text) + "\" could not be sent: " +
              (socket.sending ? "another send is outstanding" : "too long");
        return false;
    }
    std::memcpy(call->sent, text.data(), text.size());
    call->sentBytes = static_cast<DWORD>(text.size());
    begin(call, call->send);
    const DWORD started =
        WinHttpWebSocketSend(socket.socket, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE, call->sent,
                             static_cast<DWORD>(text.size()));
    if (started != NO_ERROR && started != ERROR_IO_PENDING) {
        why = "\"" + std::string(text) + "\" could not be sent: " + errorText(started);
        return false;
    }
    socket.sending = true;
    return true;
}

TciEvent awaitTciWebSocket(TciWebSocket& socket, ULONGLONG deadline, std::string& why) {
    // The send first: a flood of frames must not hide its end.
    HANDLE events[2];
    TciEvent ends[2];
    DWORD count = 0;
    if (socket.sending) {
        events[count] = socket.call->send.done;
        ends[count++] = TciEvent::kSent;
    }
    if (socket.receiving) {
        events[count] = socket.call->receive.done;
        ends[count++] = TciEvent::kReceived;
    }
    const int waited = awaitAny(socket.stop, events, count, deadline);
    if (waited >= 0) return ends[waited];
    if (waited == -1) return TciEvent::kStopped;
    if (waited == -2) return TciEvent::kTimedOut;
    why = "the wait for the connection failed: " + errorText(GetLastError());
    return TciEvent::kFailed;
}

TciWait takeTciReceive(TciWebSocket& socket, TciPiece& piece, std::string& why) {
    TciCall* call = socket.call;
    socket.receiving = false;
    DWORD error = 0, bytes = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type;
    if (outcome(call, call->receive, error, bytes, type) != WINHTTP_CALLBACK_STATUS_READ_COMPLETE) {
        why = "the connection failed: " + errorText(error);
        return TciWait::kFailed;
    }
    if (type == WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE) return TciWait::kClosed;
    const bool text = type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE ||
                      type == WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE;
    piece.frame = text ? TciFrame::kText : TciFrame::kBinary;
    piece.frameEnds = type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE ||
                      type == WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
    piece.text = std::string_view(call->received, bytes < kTciReceiveBytes ? bytes : kTciReceiveBytes);
    return TciWait::kDone;
}

TciWait takeTciSend(TciWebSocket& socket, std::string& why) {
    TciCall* call = socket.call;
    socket.sending = false;
    DWORD error = 0, bytes = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type;
    if (outcome(call, call->send, error, bytes, type) == WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE)
        return TciWait::kDone;
    why = "\"" + std::string(call->sent, call->sentBytes) +
          "\" could not be sent: " + errorText(error);
    return TciWait::kFailed;
}

void closeTciWebSocket(TciWebSocket& socket) {
    // Children first; each handle's closing callback lets go of the call, and with it of the
    // buffers a cancelled operation may still write into.
    for (void* handle : {socket.socket, socket.request, socket.connection, socket.session}) {
        if (handle != nullptr) WinHttpCloseHandle(handle);
    }
    if (socket.call != nullptr) {
        // Nothing of the worker's reads the buffer from here on: the pattern shows, when the
        // state ends, whether WinHTTP still wrote into it.
        std::memset(socket.call->received, kGuard, kTciReceiveBytes);
        socket.call->closed.store(true);
        release(socket.call);
    }
    socket = TciWebSocket();
}
