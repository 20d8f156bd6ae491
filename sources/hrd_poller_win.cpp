#include "sources/hrd_poller_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "sources/dump_file_win.h"
#include "sources/hrd_exchange_win.h"
#include "sources/hrd_replies.h"
#include "sources/text_convert_win.h"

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

// A connect bounded to 3 s; the socket is blocking again afterwards either way.
bool connectWithTimeout(SOCKET s, const sockaddr_in& address) {
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    bool connected = false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        connected = true;
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writeSet;
        fd_set exceptSet;
        FD_ZERO(&writeSet);
        FD_ZERO(&exceptSet);
        FD_SET(s, &writeSet);
        FD_SET(s, &exceptSet);
        timeval timeout = {3, 0};
        if (select(0, nullptr, &writeSet, &exceptSet, &timeout) >= 1 && FD_ISSET(s, &writeSet)) {
            int error = -1;
            int length = sizeof error;
            connected = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                   &length) == 0 &&
                        error == 0;
        }
    }
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    return connected;
}

// How a connection ended, which decides the label during the pause before the next attempt.
enum class ConnectionEnd { kNoAnswer, kFailed };

// One connection from set-up to the failed exchange that ends it; the caller closes the socket.
// Once a command has gone unanswered, its reply may still arrive and would be read as the
// answer to the next command, so every failed exchange ends the connection: a fresh set-up is
// the only way to be in step again. The poll that failed writes nothing.
ConnectionEnd pollConnection(const HrdPollerContext& ctx, SOCKET s,
                             const HrdConnectionSettings& settings) {
    WorkerSignal& worker = *ctx.signal;
    DWORD receiveTimeout = 4000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveTimeout),
               sizeof receiveTimeout);

    std::wstring idReply;
    if (!hrdExchange(s, L"Get ID", idReply)) return ConnectionEnd::kNoAnswer;

    std::wstring contextReply;
    std::wstring radioReply;
    if (!hrdExchange(s, L"Get Context", contextReply)) return ConnectionEnd::kFailed;
    if (!hrdExchange(s, L"Get Radio", radioReply)) return ConnectionEnd::kFailed;
    const std::wstring radio = trimSpace(radioReply);
    const std::wstring prefix = hrdCommandPrefix(trimSpace(contextReply));
    std::wstring probeReply;
    if (!hrdExchange(s, prefix + L"get mode", probeReply)) return ConnectionEnd::kFailed;
    const std::wstring probe = trimSpace(probeReply);
    const std::wstring modeCommand = hrdModeCommand(prefix, probe);

    writeDumpFile(ctx.settingsFilePath, L"vantrel-hrd-controls.txt",
                  wideToUtf8(hrdControlsReport(radio, probe, modeCommand)));
    showHrdState(ctx, L"Connected \u2014 " + radio);

    const std::wstring frequencyCommand = prefix + L"get frequency";
    while (worker.running.load()) {
        std::wstring frequencyReply;
        std::wstring modeReply;
        if (!hrdExchange(s, frequencyCommand, frequencyReply)) break;
        if (!hrdExchange(s, modeCommand, modeReply)) break;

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
    while (worker.running.load()) {
        const HrdConnectionSettings settings = ctx.currentSettings();
        showHrdState(ctx, L"Connecting...");

        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) {
            waitWhileRunning(ctx, kRetrySlices);
            continue;
        }
        worker.socket.exchange(s);

        if (!connectWithTimeout(s, hrdAddress(settings))) {
            closeWorkerSocket(worker);
            showHrdState(ctx, kNotReachable);
            waitWhileRunning(ctx, kRetrySlices);
            continue;
        }

        const ConnectionEnd end = pollConnection(ctx, s, settings);
        // Saving the settings takes the socket away to make us reconnect with the new ones;
        // that is no failure of HRD's and needs no pause.
        const bool takenByUi = worker.socket.load() != s;
        closeWorkerSocket(worker);
        if (!worker.running.load()) break;
        showHrdState(ctx, end == ConnectionEnd::kNoAnswer ? kNotReachable : L"Reconnecting...");
        // A server that accepts and fails at once must not be hammered with connections.
        if (!takenByUi) waitWhileRunning(ctx, kRetrySlices);
    }
    showHrdState(ctx, L"Stopped");
}
