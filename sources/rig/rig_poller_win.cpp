#include "sources/rig/rig_poller_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <string>

#include "base/endpoint_text.h"
#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "sources/rig/host_lookup_table.h"
#include "sources/rig/host_lookup_win.h"
#include "sources/rig/rig_host.h"
#include "sources/rig/rig_link_win.h"
#include "sources/rig/rig_programs_win.h"
#include "sources/rig/rig_status.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"

namespace {

// The pause after any failed attempt.
constexpr std::chrono::milliseconds kRetryPause{3000};

// What one run of the poller reports with and logs through.
struct PollerRun {
    const RigPollerContext& ctx;
    WorkerSignal& worker;
    const RigSteps& steps;
    std::string name;  // the program, as the log names it
    // Retries come every few seconds; only the first of a run of equal failures is logged.
    std::string lastFailure;
    // A connection whose set-up works and whose polls all fail is such a failure too: while the
    // same connected line and the same end come back, neither is logged again. These are the
    // connected line of the last such connection, and this connection's while it is held back.
    std::string quietConnected = {};
    std::string heldConnected = {};
    // A program reached on this machine was closed while followed: it is not started again by
    // this run, only followed once it runs again.
    bool programClosed = false;

    void report(RigState state, const std::wstring& radio = {}) const {
        reportSourceState(ctx.state, static_cast<int>(state), radio);
    }
    void logFailure(const std::string& text) {
        if (text != lastFailure) logEvent(text);
        lastFailure = text;
    }
    // The connected line held back, when something new is to follow it in the log.
    void logHeldConnected() {
        if (!heldConnected.empty()) logEvent(heldConnected);
        heldConnected.clear();
    }
};

// Where the program is, as the log names it: its host and port, or for a program on this
// machine, which of its radios.
std::string endpointText(const PollerRun& p) {
    const RigPollerSettings& settings = p.ctx.settings;
    if (p.steps.reach == RigReach::kLocal) return "Rig " + std::to_string(settings.omnirigRig + 1);
    return ::endpointText(wideToUtf8(settings.host), settings.port);
}

// How a connection ended, which decides the label during the pause before the next attempt
// and the log line.
enum class ConnectionEnd {
    kNoAnswer,
    kSetUpFailed,
    kRefused,
    kFailed,
    kNotReachable,
    kNotInstalled,
    kProgramClosed,
};

ConnectionEnd connectionEndOf(RigSetUpEnd end) {
    if (end == RigSetUpEnd::kNoAnswer) return ConnectionEnd::kNoAnswer;
    if (end == RigSetUpEnd::kNotReachable) return ConnectionEnd::kNotReachable;
    if (end == RigSetUpEnd::kNotInstalled) return ConnectionEnd::kNotInstalled;
    return end == RigSetUpEnd::kRefused ? ConnectionEnd::kRefused : ConnectionEnd::kSetUpFailed;
}

// Tells the window and the log that a set-up worked; the log line is held back while the same
// connection failed the same way at its first poll last time.
void reportConnected(PollerRun& p, const RigSession& session) {
    const RigPollerContext& ctx = p.ctx;
    if (p.steps.connected) p.steps.connected(session, ctx.settingsFilePath);
    p.report(RigState::kConnected, session.radio);
    const std::string line = p.name + " connected to " + endpointText(p) + ", radio \"" +
                             wideToUtf8(session.radio) + "\"";
    if (!p.quietConnected.empty() && line == p.quietConnected) {
        p.heldConnected = line;
    } else {
        logEvent(line);
    }
    p.quietConnected = line;
}

// The first exchange after a set-up worked: the held-back line says so, and the run of failures
// has ended.
void markWorking(PollerRun& p, bool& polled) {
    if (polled) return;
    p.logHeldConnected();
    p.lastFailure.clear();
    polled = true;
}

// How a connection that was set up ended, in the log: a connection that polled is logged each
// time it ends; one whose first poll failed is one more failure of a run, logged when it differs
// from the last.
void logDisconnected(PollerRun& p, bool polled, const std::string& why) {
    const std::string line = p.name + " disconnected: " + why;
    if (polled) {
        logEvent(line);
        p.lastFailure.clear();
        p.quietConnected.clear();
        return;
    }
    if (line != p.lastFailure) p.logHeldConnected();
    p.heldConnected.clear();
    p.logFailure(line);
}

// One connection from set-up to the failed exchange or the stop that ends it; the caller
// closes the socket. Once a command has gone unanswered, its reply may still arrive and would
// be read as the answer to the next command, so every failed exchange ends the connection: a
// fresh set-up is the only way to be in step again. The poll that failed writes nothing.
ConnectionEnd pollConnection(PollerRun& p, RigLink& link, std::string& why, bool& polled) {
    const RigPollerSettings& settings = p.ctx.settings;
    RigSession session;
    RigSetUpEnd setUpEnd = RigSetUpEnd::kFailed;
    if (!p.steps.setUp(link, session, setUpEnd, why)) return connectionEndOf(setUpEnd);
    reportConnected(p, session);

    const std::chrono::milliseconds interval(static_cast<int64_t>(settings.interval) * 1000);
    const wchar_t* app = rigProgramApp(settings.program);
    for (;;) {
        RigReading reading;
        if (!p.steps.poll(link, session, reading, why)) break;
        markWorking(p, polled);
        // Only what rig control knows: the logger's call and contest stay as it last set them.
        applyRigUpdate(*p.ctx.status, buildRigStatus(reading.hertz, reading.mode, settings.mycall,
                                                     settings.opcall, session.radio, app));
        if (waitFor(p.worker, interval)) break;
    }
    return ConnectionEnd::kFailed;
}

// One connection to a program that pushes its changes: each is written into the station status
// as it comes, not at the next poll, with the same failure rules as a polled program's.
ConnectionEnd followConnection(PollerRun& p, RigLink& link, std::string& why, bool& polled) {
    const RigPollerSettings& settings = p.ctx.settings;
    const wchar_t* app = rigProgramApp(settings.program);
    bool connected = false;
    std::wstring radio;
    RigFollower follower;
    follower.connected = [&](const RigSession& session) {
        connected = true;
        p.programClosed = false;
        radio = session.radio;
        reportConnected(p, session);
    };
    follower.changed = [&](const RigReading& reading) {
        // Only what rig control knows: the logger's call and contest stay as it last set them.
        applyRigUpdate(*p.ctx.status, buildRigStatus(reading.hertz, reading.mode, settings.mycall,
                                                     settings.opcall, radio, app));
    };
    follower.answered = [&] { markWorking(p, polled); };
    RigSetUpEnd end = RigSetUpEnd::kFailed;
    p.steps.follow(link, follower, end, why);
    if (end == RigSetUpEnd::kProgramClosed) {
        // Closed while followed: a connection that ended, logged as one.
        if (connected) logDisconnected(p, polled, why);
        p.programClosed = true;
        return ConnectionEnd::kProgramClosed;
    }
    return connected ? ConnectionEnd::kFailed : connectionEndOf(end);
}

// The address to connect to: the host field's address, or its name looked up now (a name's
// address may change between attempts, and one not found may be found later; a lookup of it
// still outstanding from an earlier attempt or run is waited on instead of starting another). False, logged and reported, when there is none; also
// false, quietly, on a stop.
bool addressOf(PollerRun& p, sockaddr_in& address) {
    const RigPollerSettings& settings = p.ctx.settings;
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(settings.port));
    const RigHost host = rigHostOf(settings.host);
    if (host.kind == RigHostKind::kAddress) {
        address.sin_addr.s_addr = htonl(host.address);
        return true;
    }
    std::string why = "names under \"invalid\" resolve nowhere";
    if (host.kind == RigHostKind::kName) {
        int error = 0;
        switch (lookUpIpv4(host.name, p.worker.stopEvent, kHostLookupMilliseconds, address.sin_addr,
                           error)) {
            case HostLookup::kFound:
                return true;
            case HostLookup::kStopped:
                return false;
            case HostLookup::kNotFound:
                why = error == WSAETIMEDOUT
                          ? "no answer from the name server within " +
                                std::to_string(kHostLookupMilliseconds / 1000) + " s"
                          : describeSystemError(static_cast<unsigned long>(error));
                break;
            case HostLookup::kTooMany:
                why = "the name server has not yet answered " + std::to_string(kMostHostLookups) +
                      " earlier lookups, so no more are started";
                break;
        }
    }
    p.logFailure(p.name + " cannot resolve " + wideToUtf8(host.name) + ": " + why);
    p.report(RigState::kCannotResolve);
    return false;
}

// How a connection closed by a stop is logged, after the program's name.
std::string closedLine(WorkerRestart why) {
    switch (why) {
        case WorkerRestart::kSettingsSaved:
            return " connection closed to connect again with the saved settings";
        case WorkerRestart::kPowerResumed:
            return " connection closed to connect again after the PC resumed";
        case WorkerRestart::kNone:
            break;
    }
    return " disconnected: the poller was stopped";
}

// One attempt: the address, a socket, a connect and, when it is taken, the connection polled
// until it ends. Logs and reports how it ended; the caller pauses before the next attempt
// unless stopped.
void connectAndPoll(PollerRun& p) {
    const RigPollerSettings& settings = p.ctx.settings;
    p.report(RigState::kConnecting);

    RigLink link;
    // What is connected to, never the blank field: a blank host is this machine's address.
    link.host = wideToUtf8(rigHostOf(settings.host).name);
    link.port = settings.port;
    link.receiver = settings.tciReceiver;
    link.rig = settings.omnirigRig + 1;
    link.intervalMs = static_cast<DWORD>(settings.interval) * 1000;
    link.mayStartProgram = !p.programClosed;
    if (p.steps.reach != RigReach::kLocal && !addressOf(p, link.address)) return;

    // Closed on every way out of this attempt, a failure thrown from inside included.
    const struct ChannelCloser {
        RigChannel& channel;
        ~ChannelCloser() { closeRigChannel(channel); }
    } closer{link.channel};
    if (p.steps.reach == RigReach::kSocket) {
        int openError = 0;
        if (!openRigChannel(link.channel, p.worker.stopEvent, openError)) {
            p.logFailure(p.name + " poller cannot create a socket: " +
                         describeSystemError(static_cast<unsigned long>(openError)));
            return;
        }

        int connectError = 0;
        const RigWait connected =
            connectRigChannel(link.channel, link.address, kRigConnectMilliseconds, connectError);
        if (connected != RigWait::kDone) {
            if (!p.worker.running.load()) return;
            p.logFailure(p.name + " not reachable at " + endpointText(p) + ": " +
                         (connected == RigWait::kFailed
                              ? describeSystemError(static_cast<unsigned long>(connectError))
                              : std::string("no answer within 3 s")));
            p.report(RigState::kNotReachable);
            return;
        }
    } else {
        // The program's own client waits on this event beside its own waits.
        link.channel.stop = p.worker.stopEvent;
    }

    std::string why;
    bool polled = false;
    const ConnectionEnd end = p.steps.follow ? followConnection(p, link, why, polled)
                                             : pollConnection(p, link, why, polled);
    closeRigChannel(link.channel);
    if (!p.worker.running.load()) {
        if (end == ConnectionEnd::kFailed) {
            p.logHeldConnected();
            // Saving the settings restarts the poller to connect with the new ones, and a wake
            // from sleep to connect afresh (the old connection may have died unnoticed); neither
            // is a failure of the program's.
            logEvent(p.name + closedLine(p.worker.restarting.load()));
        }
        return;
    }
    if (end == ConnectionEnd::kNotInstalled) {
        p.logFailure(p.name + " is not installed: " + why);
        p.report(RigState::kNotInstalled);
        return;
    }
    if (end == ConnectionEnd::kProgramClosed) {
        // Why it closed is in the disconnected line; each retry until it runs says the same.
        p.logFailure(p.name + " is closed and is not started again until it runs or the " +
                     "settings are saved");
        p.report(RigState::kProgramClosed);
        return;
    }
    if (end == ConnectionEnd::kNotReachable) {
        p.logFailure(p.name + " not reachable at " + endpointText(p) + ": " + why);
        p.report(RigState::kNotReachable);
        return;
    }
    if (end == ConnectionEnd::kNoAnswer) {
        p.logFailure(p.name + " at " + endpointText(p) +
                     " took the connection but did not answer " + why);
    } else if (end == ConnectionEnd::kSetUpFailed || end == ConnectionEnd::kRefused) {
        p.logFailure(p.name + " set-up at " + endpointText(p) + " failed: " + why);
    } else {
        logDisconnected(p, polled, why);
    }
    if (end == ConnectionEnd::kRefused) {
        // No passing failure of the connection: the status line says what the program refused.
        p.report(RigState::kRefused, utf8ToWide(why));
        return;
    }
    p.report(end == ConnectionEnd::kNoAnswer ? RigState::kNotReachable : RigState::kReconnecting);
}

}  // namespace

void rigPollerThread(RigPollerContext ctx) {
    PollerRun p{ctx, *ctx.signal, *rigProgramRow(ctx.settings.program).steps,
                wideToUtf8(rigProgramName(ctx.settings.program)), {}};
    if (!p.worker.stopEvent) {
        // Without it no wait could be ended by a stop; better not to run than to hang a Save.
        logEvent(p.name + " poller not started: Windows gave it no stop event");
        p.worker.running.store(false);
        p.report(RigState::kStopped);
        return;
    }
    // This thread opens every socket it uses and is the only one that closes it; a stop from
    // outside only sets the stop event, which every wait here watches beside the socket.
    // A server that accepts and fails at once must not be hammered with connections: every
    // attempt is followed by a pause. A run's first attempt comes at once, so a fresh start (a
    // Save, a wake from sleep) connects without it.
    do {
        connectAndPoll(p);
    } while (!waitFor(p.worker, kRetryPause));
    // A restart's new poller says "Connecting..." at once; its stopped predecessor says nothing.
    if (p.worker.restarting.load() != WorkerRestart::kNone) return;
    p.report(RigState::kStopped);
    logEvent(p.name + " poller stopped");
}
