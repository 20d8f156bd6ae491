#include "sources/rig/tci/tci_websocket_win.h"

#include <winhttp.h>

#include <atomic>
#include <climits>
#include <mutex>

#include "base/error_text_win.h"
#include "base/worker_signal_win.h"

// One operation at a time is outstanding on a connection; its completion, whichever handle
// WinHTTP reports it on, lands here. Each handle that carries it as its context keeps it alive
// until WinHTTP says the handle is closing, and so does the worker until it has closed them all.
struct TciCall {
    std::atomic<long> refs{1};
    std::atomic<bool> connected{false};  // the TCP connection to the server was made
    HANDLE done = nullptr;  // manual-reset: set by the callback when the operation has ended
    std::mutex lock;
    DWORD status = 0;  // the WinHTTP callback status that ended it
    DWORD error = 0;   // with WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
    DWORD bytes = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type = WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
};

namespace {

void release(TciCall* call) {
    if (call->refs.fetch_sub(1) != 1) return;
    if (call->done) CloseHandle(call->done);
    delete call;
}

void finish(TciCall* call, DWORD status, DWORD error, DWORD bytes,
            WINHTTP_WEB_SOCKET_BUFFER_TYPE type) {
    {
        std::lock_guard<std::mutex> held(call->lock);
        call->status = status;
        call->error = error;
        call->bytes = bytes;
        call->type = type;
    }
    SetEvent(call->done);
}

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
    TciCall* call = reinterpret_cast<TciCall*>(context);
    if (call == nullptr) return;
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            release(call);
            break;
        case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
            call->connected.store(true);
            break;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
            finish(call, status, 0, 0, WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE);
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
            const auto* read = static_cast<const WINHTTP_WEB_SOCKET_STATUS*>(info);
            finish(call, status, 0, read ? read->dwBytesTransferred : 0,
                   read ? read->eBufferType : WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
            // A WebSocket's error result starts with the same structure.
            const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
            finish(call, status, result ? result->dwError : ERROR_WINHTTP_INTERNAL_ERROR, 0,
                   WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE);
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

void begin(TciCall* call) {
    ResetEvent(call->done);
    std::lock_guard<std::mutex> held(call->lock);
    call->status = 0;
    call->error = 0;
    call->bytes = 0;
}

// Waits for the outstanding operation's end, the stop or the deadline (ULLONG_MAX: none).
TciWait await(const TciWebSocket& socket, ULONGLONG deadline) {
    DWORD wait = INFINITE;
    if (deadline != ULLONG_MAX) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return TciWait::kTimedOut;
        wait = static_cast<DWORD>(deadline - now < 0xFFFFFFF0ull ? deadline - now : 0xFFFFFFF0ull);
    }
    switch (waitForStopOr(socket.stop, socket.call->done, wait)) {
        case WorkerWake::kEvent:
            return TciWait::kDone;
        case WorkerWake::kStop:
            return TciWait::kStopped;
        case WorkerWake::kTimedOut:
            return TciWait::kTimedOut;
        case WorkerWake::kFailed:
            break;
    }
    return TciWait::kFailed;
}

// The operation's outcome, once it has ended: the status it ended with, and the error.
DWORD outcome(TciCall* call, DWORD& error, DWORD& bytes, WINHTTP_WEB_SOCKET_BUFFER_TYPE& type) {
    std::lock_guard<std::mutex> held(call->lock);
    error = call->error;
    bytes = call->bytes;
    type = call->type;
    return call->status;
}

std::string errorText(DWORD error) { return describeSystemError(error); }

// Starts with start, then waits for the status wanted. kFailed with why (what failed).
TciWait run(TciWebSocket& socket, BOOL started, DWORD wanted, ULONGLONG deadline,
            const char* what, std::string& why) {
    if (!started) {
        why = std::string(what) + " failed: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    const TciWait waited = await(socket, deadline);
    if (waited != TciWait::kDone) return waited;
    DWORD error = 0, bytes = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type;
    if (outcome(socket.call, error, bytes, type) == wanted) return TciWait::kDone;
    why = std::string(what) + " failed: " + errorText(error);
    return TciWait::kFailed;
}

}  // namespace

namespace {

TciWait upgrade(TciWebSocket& socket, HANDLE stop, const std::wstring& address, int port,
                ULONGLONG deadline, std::string& why) {
    socket = TciWebSocket();
    socket.stop = stop;
    socket.call = new TciCall;
    socket.call->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (socket.call->done == nullptr) {
        why = "no event for the connection: " + errorText(GetLastError());
        return TciWait::kFailed;
    }
    // A TCI server is on this PC or the shack's network, never behind a proxy.
    socket.session = WinHttpOpen(L"Vantrel", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (socket.session == nullptr || !carryCall(socket.session, socket.call) ||
        WinHttpSetStatusCallback(socket.session, onStatus,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                                     WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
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

    begin(socket.call);
    TciWait step = run(socket,
                       WinHttpSendRequest(socket.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr,
                                          0, 0, reinterpret_cast<DWORD_PTR>(socket.call)),
                       WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, deadline, "the connection",
                       why);
    if (step != TciWait::kDone) return step;
    begin(socket.call);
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
    socket.call->refs.fetch_add(1);
    socket.socket = WinHttpWebSocketCompleteUpgrade(socket.request,
                                                    reinterpret_cast<DWORD_PTR>(socket.call));
    if (socket.socket == nullptr) {
        socket.call->refs.fetch_sub(1);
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
    const TciWait opened = upgrade(socket, stop, address, port, deadline, why);
    reachedServer = socket.call != nullptr && socket.call->connected.load();
    return opened;
}

TciWait receiveTciWebSocket(TciWebSocket& socket, char* buffer, DWORD capacity,
                            ULONGLONG deadline, DWORD& received, TciFrame& frame, bool& frameEnds,
                            std::string& why) {
    received = 0;
    begin(socket.call);
    const DWORD started = WinHttpWebSocketReceive(socket.socket, buffer, capacity, nullptr, nullptr);
    if (started != NO_ERROR && started != ERROR_IO_PENDING) {
        why = "the connection failed: " + errorText(started);
        return TciWait::kFailed;
    }
    const TciWait waited = await(socket, deadline);
    if (waited != TciWait::kDone) return waited;
    DWORD error = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type;
    if (outcome(socket.call, error, received, type) != WINHTTP_CALLBACK_STATUS_READ_COMPLETE) {
        why = "the connection failed: " + errorText(error);
        return TciWait::kFailed;
    }
    switch (type) {
        case WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE:
            return TciWait::kClosed;
        case WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE:
        case WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE:
            frame = TciFrame::kText;
            break;
        default:
            frame = TciFrame::kBinary;
            break;
    }
    frameEnds = type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE ||
                type == WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
    return TciWait::kDone;
}

TciWait sendTciWebSocket(TciWebSocket& socket, std::string_view text, ULONGLONG deadline,
                         std::string& why) {
    begin(socket.call);
    const DWORD started = WinHttpWebSocketSend(
        socket.socket, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE,
        const_cast<char*>(text.data()), static_cast<DWORD>(text.size()));
    if (started != NO_ERROR && started != ERROR_IO_PENDING) {
        why = "\"" + std::string(text) + "\" could not be sent: " + errorText(started);
        return TciWait::kFailed;
    }
    SetLastError(NO_ERROR);
    const TciWait waited = await(socket, deadline);
    if (waited != TciWait::kDone) return waited;
    DWORD error = 0, bytes = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type;
    if (outcome(socket.call, error, bytes, type) != WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE) {
        why = "\"" + std::string(text) + "\" could not be sent: " + errorText(error);
        return TciWait::kFailed;
    }
    return TciWait::kDone;
}

void closeTciWebSocket(TciWebSocket& socket) {
    // Children first; each handle's closing callback lets go of the call.
    for (void* handle : {socket.socket, socket.request, socket.connection, socket.session}) {
        if (handle != nullptr) WinHttpCloseHandle(handle);
    }
    if (socket.call != nullptr) release(socket.call);
    socket = TciWebSocket();
}
