#include "sources/hrd_poller_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <string>

#include "base/endpoint_text.h"
#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "base/trim.h"
#include "sources/dump_file_win.h"
#include "sources/hrd_exchange_win.h"
#include "sources/hrd_replies.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"

namespace {

// The pause after any failed attempt, and the limit on a connect.
constexpr std::chrono::milliseconds kRetryPause{3000};
constexpr DWORD kConnectMilliseconds = 3000;

// What one run of the poller reports with and logs through.
struct PollerRun {
    const HrdPollerContext& ctx;
    WorkerSignal& worker;
    uint32_t run;  // sent with every state, so that a stopped run's last reports are dropped
    // Retries come every few seconds; only the first of a run of equal failures is logged.
    std::string lastFailure;

    void report(HrdState state) const {
        postToWindow(ctx.window, WM_HRD_STATE, static_cast<WPARAM>(state), static_cast<LPARAM>(run));
    }
    void logFailure(const std::string& text) {
        if (text != lastFailure) logEvent(text);
        lastFailure = text;
    }
};

sockaddr_in hrdAddress(const HrdPollerSettings& settings) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(settings.port));
    // Host names are never resolved: anything but an IPv4 literal means this machine.
    if (InetPtonW(AF_INET, settings.host.c_str(), &address.sin_addr) != 1) {
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    return address;
}

std::string endpointText(const HrdPollerSettings& settings) {
    return ::endpointText(wideToUtf8(settings.host), settings.port);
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

// What the set-up learnt: the radio and the commands that read it.
struct RadioCommands {
    std::wstring radio;
    std::wstring probe;  // the trimmed reply to the probe that chose the mode command
    std::wstring frequency;
    std::wstring mode;
};

// The set-up exchanges of a fresh connection; false with end and why telling how it failed.
bool setUpConnection(const HrdChannel& channel, RadioCommands& commands, ConnectionEnd& end,
                     std::string& why) {
    std::wstring idReply;
    end = ConnectionEnd::kNoAnswer;
    if (!hrdExchange(channel, L"Get ID", idReply)) return false;

    end = ConnectionEnd::kSetUpFailed;
    std::wstring contextReply;
    std::wstring radioReply;
    if (!exchange(channel, L"Get Context", contextReply, why)) return false;
    if (!exchange(channel, L"Get Radio", radioReply, why)) return false;
    const std::wstring prefix = hrdCommandPrefix(trimSpace(contextReply));
    std::wstring probeReply;
    if (!exchange(channel, prefix + L"get mode", probeReply, why)) return false;
    commands.radio = trimSpace(radioReply);
    commands.probe = trimSpace(probeReply);
    commands.mode = hrdModeCommand(prefix, commands.probe);
    commands.frequency = prefix + L"get frequency";
    return true;
}

// Tells the window and the log that a set-up worked, and leaves its report beside the settings.
void reportConnected(const PollerRun& p, const RadioCommands& commands) {
    const HrdPollerContext& ctx = p.ctx;
    writeDumpFile(ctx.settingsFilePath, L"vantrel-hrd-controls.txt",
                  wideToUtf8(hrdControlsReport(commands.radio, commands.probe, commands.mode)));
    if (ctx.radioName) {
        std::lock_guard<std::mutex> lock(ctx.radioName->mutex);
        ctx.radioName->text = commands.radio;
    }
    p.report(HrdState::kConnected);
    logEvent("HRD connected to " + endpointText(ctx.settings) + ", radio \"" +
             wideToUtf8(commands.radio) + "\"");
}

// One connection from set-up to the failed exchange or the stop that ends it; the caller
// closes the socket. Once a command has gone unanswered, its reply may still arrive and would
// be read as the answer to the next command, so every failed exchange ends the connection: a
// fresh set-up is the only way to be in step again. The poll that failed writes nothing.
ConnectionEnd pollConnection(const PollerRun& p, const HrdChannel& channel, std::string& why) {
    const HrdPollerSettings& settings = p.ctx.settings;
    RadioCommands commands;
    ConnectionEnd end = ConnectionEnd::kFailed;
    if (!setUpConnection(channel, commands, end, why)) return end;
    reportConnected(p, commands);

    const std::chrono::milliseconds interval(static_cast<int64_t>(settings.interval) * 1000);
    for (;;) {
        std::wstring frequencyReply;
        std::wstring modeReply;
        if (!exchange(channel, commands.frequency, frequencyReply, why)) break;
        if (!exchange(channel, commands.mode, modeReply, why)) break;

        // Only what rig control knows: the logger's call and contest stay as it last set them.
        applyRigUpdate(*p.ctx.status,
                       buildHrdStatus(parseHrdFrequency(frequencyReply), hrdModeText(modeReply),
                                      settings.mycall, settings.opcall, commands.radio));
        if (waitFor(p.worker, interval)) break;
    }
    return ConnectionEnd::kFailed;
}

// One attempt: a socket, a connect and, when it is taken, the connection polled until it ends.
// Logs and reports how it ended; the caller pauses before the next attempt unless stopped.
void connectAndPoll(PollerRun& p) {
    const HrdPollerSettings& settings = p.ctx.settings;
    p.report(HrdState::kConnecting);

    HrdChannel channel;
    // Closed on every way out of this attempt, a failure thrown from inside included.
    const struct ChannelCloser {
        HrdChannel& channel;
        ~ChannelCloser() { closeHrdChannel(channel); }
    } closer{channel};
    int openError = 0;
    if (!openHrdChannel(channel, p.worker.stopEvent, openError)) {
        p.logFailure("HRD poller cannot create a socket: " +
                     describeSystemError(static_cast<unsigned long>(openError)));
        return;
    }

    int connectError = 0;
    const HrdWait connected =
        connectHrdChannel(channel, hrdAddress(settings), kConnectMilliseconds, connectError);
    if (connected != HrdWait::kDone) {
        if (!p.worker.running.load()) return;
        p.logFailure("HRD not reachable at " + endpointText(settings) + ": " +
                     (connected == HrdWait::kFailed
                          ? describeSystemError(static_cast<unsigned long>(connectError))
                          : std::string("no answer within 3 s")));
        p.report(HrdState::kNotReachable);
        return;
    }

    std::string why;
    const ConnectionEnd end = pollConnection(p, channel, why);
    closeHrdChannel(channel);
    if (!p.worker.running.load()) {
        if (end == ConnectionEnd::kFailed) {
            // Saving the settings restarts the poller to connect with the new ones; that is no
            // failure of HRD's.
            logEvent(p.worker.restarting.load()
                         ? std::string("HRD connection closed to connect again with the saved settings")
                         : std::string("HRD disconnected: the poller was stopped"));
        }
        return;
    }
    if (end == ConnectionEnd::kNoAnswer) {
        p.logFailure("HRD at " + endpointText(settings) + " took the connection but did not answer \"Get ID\"");
    } else if (end == ConnectionEnd::kSetUpFailed) {
        p.logFailure("HRD set-up at " + endpointText(settings) + " failed: " + why);
    } else {
        logEvent("HRD disconnected: " + why);
        p.lastFailure.clear();
    }
    p.report(end == ConnectionEnd::kNoAnswer ? HrdState::kNotReachable : HrdState::kReconnecting);
}

}  // namespace

void hrdPollerThread(HrdPollerContext ctx) {
    PollerRun p{ctx, *ctx.signal, ctx.signal->run.load(), {}};
    if (!p.worker.stopEvent) {
        // Without it no wait could be ended by a stop; better not to run than to hang a Save.
        logEvent(std::string("HRD poller not started: Windows gave it no stop event"));
        p.worker.running.store(false);
        p.report(HrdState::kStopped);
        return;
    }
    // This thread opens every socket it uses and is the only one that closes it; a stop from
    // outside only sets the stop event, which every wait here watches beside the socket.
    // A server that accepts and fails at once must not be hammered with connections: every
    // attempt is followed by a pause.
    do {
        connectAndPoll(p);
    } while (!waitFor(p.worker, kRetryPause));
    // A restart's new poller says "Connecting..." at once; its stopped predecessor says nothing.
    if (p.worker.restarting.load()) return;
    p.report(HrdState::kStopped);
    logEvent(std::string("HRD poller stopped"));
}
