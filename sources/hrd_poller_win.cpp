#include "sources/hrd_poller_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "base/trim.h"
#include "sources/dump_file_win.h"
#include "sources/hrd_exchange_win.h"
#include "sources/hrd_replies.h"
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

// The pause after any failed attempt, and the limit on a connect.
constexpr DWORD kRetryPauseMilliseconds = 3000;
constexpr DWORD kConnectMilliseconds = 3000;

// Waits for the time given unless a stop comes first, which ends the wait at once.
void pauseUnlessStopped(const WorkerSignal& worker, DWORD milliseconds) {
    if (worker.running.load()) WaitForSingleObject(worker.stopEvent, milliseconds);
}

sockaddr_in hrdAddress(const HrdConnectionSettings& settings) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(settings.port));
    // Host names are never resolved: anything but an IPv4 literal means this machine.
    if (InetPtonW(AF_INET, settings.host.c_str(), &address.sin_addr) != 1) {
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    return address;
}

std::string endpointText(const HrdConnectionSettings& settings) {
    return wideToUtf8(settings.host) + ":" + std::to_string(settings.port);
}

// How a connection ended, which decides the label during the pause before the next attempt
// and the log line.
enum class ConnectionEnd { kNoAnswer, kSetUpFailed, kFailed };

// One exchange; a failed one is described in why, with the socket error when there is one.
bool exchange(const HrdChannel& channel, const std::wstring& command, std::wstring& reply,
              std::string& why) {
    if (hrdExchange(channel, command, reply)) return true;
    const int error = WSAGetLastError();
    why = "no valid reply to \"" + wideToUtf8(command) + "\"" +
          (error ? " (" + describeSystemError(static_cast<unsigned long>(error)) + ")" : std::string());
    return false;
}

// One connection from set-up to the failed exchange or the stop that ends it; the caller
// closes the socket. Once a command has gone unanswered, its reply may still arrive and would
// be read as the answer to the next command, so every failed exchange ends the connection: a
// fresh set-up is the only way to be in step again. The poll that failed writes nothing.
ConnectionEnd pollConnection(const HrdPollerContext& ctx, const HrdChannel& channel,
                             const HrdConnectionSettings& settings, std::string& why) {
    WorkerSignal& worker = *ctx.signal;
    std::wstring idReply;
    if (!hrdExchange(channel, L"Get ID", idReply)) return ConnectionEnd::kNoAnswer;

    std::wstring contextReply;
    std::wstring radioReply;
    if (!exchange(channel, L"Get Context", contextReply, why)) return ConnectionEnd::kSetUpFailed;
    if (!exchange(channel, L"Get Radio", radioReply, why)) return ConnectionEnd::kSetUpFailed;
    const std::wstring radio = trimSpace(radioReply);
    const std::wstring prefix = hrdCommandPrefix(trimSpace(contextReply));
    std::wstring probeReply;
    if (!exchange(channel, prefix + L"get mode", probeReply, why)) {
        return ConnectionEnd::kSetUpFailed;
    }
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
        if (!exchange(channel, frequencyCommand, frequencyReply, why)) break;
        if (!exchange(channel, modeCommand, modeReply, why)) break;

        // Only what rig control knows: the logger's call and contest stay as it last set them.
        applyRigUpdate(*ctx.status,
                       buildHrdStatus(parseHrdFrequency(frequencyReply), hrdModeText(modeReply),
                                      settings.mycall, settings.opcall, radio));
        pauseUnlessStopped(worker, static_cast<DWORD>(settings.interval) * 1000);
    }
    return ConnectionEnd::kFailed;
}

}  // namespace

void hrdPollerThread(HrdPollerContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    if (!worker.stopEvent) {
        // Without it no wait could be ended by a stop; better not to run than to hang a Save.
        logEvent(std::string("HRD poller not started: Windows gave it no stop event"));
        worker.running.store(false);
        showHrdState(ctx, L"Stopped");
        return;
    }
    // Retries come every few seconds; only the first of a run of equal failures is logged.
    std::string lastFailure;
    const auto logFailure = [&lastFailure](const std::string& text) {
        if (text != lastFailure) logEvent(text);
        lastFailure = text;
    };
    // This thread opens every socket it uses and is the only one that closes it; a stop from
    // outside only sets the stop event, which every wait here watches beside the socket.
    while (worker.running.load()) {
        const HrdConnectionSettings settings = ctx.currentSettings();
        showHrdState(ctx, L"Connecting...");

        HrdChannel channel;
        // Closed on every way out of this pass, a failure thrown from inside included.
        const struct ChannelCloser {
            HrdChannel& channel;
            ~ChannelCloser() { closeHrdChannel(channel); }
        } closer{channel};
        int openError = 0;
        if (!openHrdChannel(channel, worker.stopEvent, openError)) {
            logFailure("HRD poller cannot create a socket: " +
                       describeSystemError(static_cast<unsigned long>(openError)));
            pauseUnlessStopped(worker, kRetryPauseMilliseconds);
            continue;
        }

        int connectError = 0;
        const HrdWait connected =
            connectHrdChannel(channel, hrdAddress(settings), kConnectMilliseconds, connectError);
        if (connected != HrdWait::kDone) {
            closeHrdChannel(channel);
            if (!worker.running.load()) break;
            logFailure("HRD not reachable at " + endpointText(settings) + ": " +
                       (connected == HrdWait::kFailed
                            ? describeSystemError(static_cast<unsigned long>(connectError))
                            : std::string("no answer within 3 s")));
            showHrdState(ctx, kNotReachable);
            pauseUnlessStopped(worker, kRetryPauseMilliseconds);
            continue;
        }

        std::string why;
        const ConnectionEnd end = pollConnection(ctx, channel, settings, why);
        closeHrdChannel(channel);
        if (!worker.running.load()) {
            if (end == ConnectionEnd::kFailed) {
                // Saving the settings restarts the poller to connect with the new ones; that is
                // no failure of HRD's.
                logEvent(worker.restarting.load()
                             ? std::string("HRD connection closed to connect again with the saved settings")
                             : std::string("HRD disconnected: the poller was stopped"));
            }
            break;
        }
        if (end == ConnectionEnd::kNoAnswer) {
            logFailure("HRD at " + endpointText(settings) + " took the connection but did not answer \"Get ID\"");
        } else if (end == ConnectionEnd::kSetUpFailed) {
            logFailure("HRD set-up at " + endpointText(settings) + " failed: " + why);
        } else {
            logEvent("HRD disconnected: " + why);
            lastFailure.clear();
        }
        showHrdState(ctx, end == ConnectionEnd::kNoAnswer ? kNotReachable : L"Reconnecting...");
        // A server that accepts and fails at once must not be hammered with connections.
        pauseUnlessStopped(worker, kRetryPauseMilliseconds);
    }
    // A restart's new poller says "Connecting..." at once; "Stopped" in between would only flicker.
    if (worker.restarting.load()) return;
    showHrdState(ctx, L"Stopped");
    logEvent(std::string("HRD poller stopped"));
}
