#include "sources/hrd_poller_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "sources/dump_file_win.h"
#include "sources/hrd_exchange_win.h"
#include "sources/hrd_replies.h"
#include "sources/text_convert_win.h"
#include "system/log_win.h"

namespace {

// The UI thread may be joining this thread, so the label is written with a bounded wait.
void showHrdState(const HrdPollerContext& ctx, const std::wstring& text) {
    HWND label = ctx.stateLabel;
    if (!label) return;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 250, &result);
}

const wchar_t kNotReachable[] = L"HRD not reachable \u2014 retrying";

// The pause after any failed attempt: 3 s.
constexpr int kRetrySlices = 30;

// Sleeps in 100 ms slices so that a stop is noticed quickly.
void waitWhileRunning(const HrdPollerContext& ctx, int slices) {
    for (int i = 0; i < slices && ctx.signal->running.load(); ++i) Sleep(100);
}

sockaddr_in hrdAddress(const HrdConnectionSettings& settings) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(settings.port & 0xFFFF));
    // Host names are never resolved: anything but an IPv4 literal means this machine.
    if (InetPtonW(AF_INET, settings.host.c_str(), &address.sin_addr) != 1) {
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    return address;
}

std::string endpointText(const HrdConnectionSettings& settings) {
    return wideToUtf8(settings.host) + ":" + std::to_string(settings.port);
}

// A connect bounded to 3 s; the socket is blocking again afterwards either way. On failure
// error holds the Winsock error, or 0 when the time ran out.
bool connectWithTimeout(SOCKET s, const sockaddr_in& address, int& error) {
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    bool connected = false;
    error = 0;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        connected = true;
    } else if ((error = WSAGetLastError()) == WSAEWOULDBLOCK) {
        error = 0;
        fd_set writeSet;
        fd_set exceptSet;
        FD_ZERO(&writeSet);
        FD_ZERO(&exceptSet);
        FD_SET(s, &writeSet);
        FD_SET(s, &exceptSet);
        timeval timeout = {3, 0};
        const int ready = select(0, nullptr, &writeSet, &exceptSet, &timeout);
        if (ready >= 1) {
            int socketError = -1;
            int length = sizeof socketError;
            const bool read = getsockopt(s, SOL_SOCKET, SO_ERROR,
                                         reinterpret_cast<char*>(&socketError), &length) == 0;
            connected = FD_ISSET(s, &writeSet) && read && socketError == 0;
            if (!connected && read) error = socketError;
        } else if (ready == SOCKET_ERROR) {
            error = WSAGetLastError();
        }
    }
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    return connected;
}

// How a connection ended, which decides the label during the pause before the next attempt
// and the log line.
enum class ConnectionEnd { kNoAnswer, kSetUpFailed, kFailed };

// One exchange; a failed one is described in why, with the socket error when there is one.
bool exchange(SOCKET s, const std::wstring& command, std::wstring& reply, std::string& why) {
    WSASetLastError(0);
    if (hrdExchange(s, command, reply)) return true;
    const int error = WSAGetLastError();
    why = "no valid reply to \"" + wideToUtf8(command) + "\"" +
          (error ? " (" + describeSystemError(static_cast<unsigned long>(error)) + ")" : std::string());
    return false;
}

// One connection from set-up to the failed exchange that ends it; the caller closes the socket.
// Once a command has gone unanswered, its reply may still arrive and would be read as the
// answer to the next command, so every failed exchange ends the connection: a fresh set-up is
// the only way to be in step again. The poll that failed writes nothing.
ConnectionEnd pollConnection(const HrdPollerContext& ctx, SOCKET s,
                             const HrdConnectionSettings& settings, std::string& why) {
    WorkerSignal& worker = *ctx.signal;
    DWORD receiveTimeout = 4000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveTimeout),
               sizeof receiveTimeout);

    std::wstring idReply;
    if (!hrdExchange(s, L"Get ID", idReply)) return ConnectionEnd::kNoAnswer;

    std::wstring contextReply;
    std::wstring radioReply;
    if (!exchange(s, L"Get Context", contextReply, why)) return ConnectionEnd::kSetUpFailed;
    if (!exchange(s, L"Get Radio", radioReply, why)) return ConnectionEnd::kSetUpFailed;
    const std::wstring radio = trimSpace(radioReply);
    const std::wstring prefix = hrdCommandPrefix(trimSpace(contextReply));
    std::wstring probeReply;
    if (!exchange(s, prefix + L"get mode", probeReply, why)) return ConnectionEnd::kSetUpFailed;
    const std::wstring probe = trimSpace(probeReply);
    const std::wstring modeCommand = hrdModeCommand(prefix, probe);

    writeDumpFile(ctx.settingsFilePath, L"vantrel-hrd-controls.txt",
                  wideToUtf8(hrdControlsReport(radio, probe, modeCommand)));
    showHrdState(ctx, L"Connected \u2014 " + radio);
    logEvent("HRD connected to " + endpointText(settings) + ", radio \"" + wideToUtf8(radio) + "\"");

    const std::wstring frequencyCommand = prefix + L"get frequency";
    while (worker.running.load()) {
        std::wstring frequencyReply;
        std::wstring modeReply;
        if (!exchange(s, frequencyCommand, frequencyReply, why)) break;
        if (!exchange(s, modeCommand, modeReply, why)) break;

        replaceStatus(*ctx.status,
                      buildHrdStatus(parseHrdFrequency(frequencyReply), hrdModeText(modeReply),
                                     settings.mycall, settings.opcall, radio));
        waitWhileRunning(ctx, settings.interval * 10);
    }
    return ConnectionEnd::kFailed;
}

}  // namespace

void hrdPollerThread(HrdPollerContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    // Retries come every few seconds; only the first of a run of equal failures is logged.
    std::string lastFailure;
    const auto logFailure = [&lastFailure](const std::string& text) {
        if (text != lastFailure) logEvent(text);
        lastFailure = text;
    };
    while (worker.running.load()) {
        const HrdConnectionSettings settings = ctx.currentSettings();
        showHrdState(ctx, L"Connecting...");

        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) {
            logFailure("HRD poller cannot create a socket: " + describeSystemError(WSAGetLastError()));
            waitWhileRunning(ctx, kRetrySlices);
            continue;
        }
        worker.socket.exchange(s);

        int connectError = 0;
        if (!connectWithTimeout(s, hrdAddress(settings), connectError)) {
            if (worker.running.load()) {
                logFailure("HRD not reachable at " + endpointText(settings) + ": " +
                           (connectError ? describeSystemError(static_cast<unsigned long>(connectError))
                                         : std::string("no answer within 3 s")));
            }
            closeWorkerSocket(worker);
            showHrdState(ctx, kNotReachable);
            waitWhileRunning(ctx, kRetrySlices);
            continue;
        }

        std::string why;
        const ConnectionEnd end = pollConnection(ctx, s, settings, why);
        // Saving the settings takes the socket away to make us reconnect with the new ones;
        // that is no failure of HRD's and needs no pause.
        const bool takenByUi = worker.socket.load() != s;
        closeWorkerSocket(worker);
        if (!worker.running.load()) {
            if (end == ConnectionEnd::kFailed) logEvent(std::string("HRD disconnected: the poller was stopped"));
            break;
        }
        if (takenByUi) {
            logEvent(std::string("HRD connection closed to connect again with the saved settings"));
            lastFailure.clear();
        } else if (end == ConnectionEnd::kNoAnswer) {
            logFailure("HRD at " + endpointText(settings) + " took the connection but did not answer \"Get ID\"");
        } else if (end == ConnectionEnd::kSetUpFailed) {
            logFailure("HRD set-up at " + endpointText(settings) + " failed: " + why);
        } else {
            logEvent("HRD disconnected: " + why);
            lastFailure.clear();
        }
        showHrdState(ctx, end == ConnectionEnd::kNoAnswer ? kNotReachable : L"Reconnecting...");
        // A server that accepts and fails at once must not be hammered with connections.
        if (!takenByUi) waitWhileRunning(ctx, kRetrySlices);
    }
    showHrdState(ctx, L"Stopped");
    logEvent(std::string("HRD poller stopped"));
}
