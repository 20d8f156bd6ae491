#include "sources/logger/logger_receiver_win.h"

#include <winsock2.h>

#include <cstdint>
#include <string>

#include "base/endpoint_text.h"
#include "base/error_text_win.h"
#include "base/owned_socket_win.h"
#include "base/text_convert.h"
#include "settings/listen_address.h"
#include "sources/logger/datagram_parser.h"
#include "sources/dump_file_win.h"
#include "sources/dump_throttle.h"
#include "sources/udp_listener_win.h"
#include "system/log_rules.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"

namespace {

// The first datagram after start or after a quiet minute says where the logger sends from.
void logDatagram(DatagramLogGate& gate, const sockaddr_in& from, int bytes, bool ignored) {
    if (!shouldLogDatagram(gate, static_cast<int64_t>(GetTickCount64()))) return;
    logEvent("UDP datagram from " + senderText(from) + ", " + std::to_string(bytes) +
             " bytes (first after start or a quiet minute)" +
             (ignored ? "; ignored while test mode is on" : ""));
}

// The log line that says why the socket could not be had.
std::string openFailureText(const UdpOpenFailure& failed, const std::string& address, int port) {
    const std::string why = describeSystemError(static_cast<unsigned long>(failed.error));
    switch (failed.step) {
        case UdpOpenStep::kCreate:
            return "UDP receiver cannot create its socket: " + why;
        case UdpOpenStep::kBind:
            return "UDP receiver cannot bind " + endpointText(address, port) + ": " + why;
        case UdpOpenStep::kJoin:  // no group is joined: a group typed here is bound as it is
        case UdpOpenStep::kWatch:
            break;
    }
    return "UDP receiver cannot watch its socket: " + why;
}

// The receiver's socket for its settings, or INVALID_SOCKET with the reason in failure.
SOCKET startListening(const LoggerReceiverContext& ctx, const SocketWake& wake,
                      std::string& failure) {
    const std::string address = wideToUtf8(ctx.settings.address);
    if (!ctx.signal->stopEvent) {
        // Without it the wait on the socket could not be ended by a stop; better not to run
        // than to hang a Save.
        failure = "UDP receiver not started: Windows gave it no stop event";
        return INVALID_SOCKET;
    }
    // A mistyped address must not quietly open the port on every interface.
    uint32_t listenAddress = 0;
    if (!parseListenAddress(listenAddressText(ctx.settings.address), listenAddress)) {
        failure = "UDP receiver not started: \"" + address + "\" is not an IPv4 address";
        return INVALID_SOCKET;
    }
    if (!isListenPort(ctx.settings.port)) {
        failure = "UDP receiver not started: port " + std::to_string(ctx.settings.port) +
                  " is out of range (1-65535)";
        return INVALID_SOCKET;
    }
    UdpSocketPlan plan;
    plan.address = listenAddress;
    plan.port = ctx.settings.port;
    plan.reuseAddress = true;
    plan.bufferLog = "UDP receive buffer";
    UdpOpenFailure failed;
    const SOCKET sock = openUdpSocket(plan, wake, failed);
    if (sock == INVALID_SOCKET) failure = openFailureText(failed, address, ctx.settings.port);
    return sock;
}

// What the receiver keeps from one batch to the next.
struct ReceiveLoop {
    ReceiveLoop(const LoggerReceiverContext& context, UdpForwarder& forwarder)
        : ctx(context), forward(forwarder) {}

    const LoggerReceiverContext& ctx;
    UdpForwarder& forward;
    std::string newest;  // the newest datagram taken, byte for byte, for the dump file
    DumpThrottle dump;
    DatagramScratch scratch;
    DatagramLogGate datagramLog;
};

// The dump file gets the newest datagram when its interval is up, or whatever is pending when
// force is set (the receiver ends).
void writeDump(ReceiveLoop& loop, bool force) {
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    if (!(force ? takeDumpPending(loop.dump, now) : takeDumpDue(loop.dump, now))) return;
    writeDumpFile(loop.ctx.settingsFilePath, L"vantrel-udp-last.xml", loop.newest);
}

// One datagram parsed and applied; true when the station status changed. Only the newest is
// kept for the dump file, which is written once a batch at most. Every datagram that arrives is
// forwarded, in test mode too: the programs it is forwarded to want the logger's datagrams
// whether or not Vantrel itself shows them, and the test mode box is about Vantrel's own
// dashboards only.
bool takeDatagram(ReceiveLoop& loop, const UdpDatagram& datagram) {
    forwardUdpDatagram(loop.forward, datagram.bytes, datagram.size, datagram.from);
    const bool demoRunning = loop.ctx.demoSourceOn && loop.ctx.demoSourceOn->load();
    logDatagram(loop.datagramLog, datagram.from, datagram.size, demoRunning);
    if (demoRunning) return false;
    loop.newest.assign(datagram.bytes, static_cast<size_t>(datagram.size));
    noteDumpPending(loop.dump);
    return applyDatagram(*loop.ctx.status, loop.newest, loop.scratch);
}

// After each batch (whose notice went first: the Poster's post is what the operator waits for,
// and the file follows within its interval anyway) and each wait that timed out: the dump file
// when its time has come, and how long the wait may last before it is due again.
DWORD writeDumpWhenDue(ReceiveLoop& loop) {
    writeDump(loop, false);
    const int64_t bound = dumpWaitMilliseconds(loop.dump, static_cast<int64_t>(GetTickCount64()));
    return bound < 0 ? INFINITE : static_cast<DWORD>(bound);
}

}  // namespace

void loggerReceiverThread(LoggerReceiverContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    const int port = ctx.settings.port;
    // Made before the socket and so closed after it: the socket's arrivals set it.
    const SocketWake wake;
    std::string failure;
    OwnedSocket owned{startListening(ctx, wake, failure)};
    if (!owned.valid()) {
        logEvent(failure);
        worker.running.store(false);
        reportSourceState(ctx.state, kLoggerBindFailed);
        return;
    }
    reportSourceState(ctx.state, kLoggerListening);
    logEvent("UDP receiver listening on " + endpointText(wideToUtf8(ctx.settings.address), port));
    // Started after the socket and, declared after it, stopped before it closes.
    UdpForwarder forwarder;
    uint32_t listenAddress = 0;
    parseListenAddress(listenAddressText(ctx.settings.address), listenAddress);
    startUdpForwarder(forwarder, "UDP receiver", ctx.settings.forward,
                      ForwardListener{listenAddress, port, {}, ctx.settings.others},
                      ctx.forwardOrigins);

    // The receiver keeps its socket to itself and waits on it together with its stop signal, so
    // a stop never closes a handle that a receive call is about to use, and an idle receiver
    // sleeps until a datagram or the stop comes (or the dump file is due).
    ReceiveLoop loop(ctx, forwarder);
    UdpDrain drain(owned.sock, worker, wake.event, *ctx.status);
    drain.forward = &forwarder;
    const bool failed = !receiveUdpUntilStopped(
        drain, [&loop](const UdpDatagram& datagram) { return takeDatagram(loop, datagram); },
        [&loop] { return writeDumpWhenDue(loop); });
    writeDump(loop, true);
    std::string stopReason;
    if (failed) {
        stopReason = ": receive failed, " + describeSystemError(static_cast<unsigned long>(drain.error));
        worker.running.store(false);  // ended by itself: a later start may begin afresh
    }

    stopUdpForwarder(forwarder);
    owned.close();
    reportSourceState(ctx.state, kLoggerStopped);
    logEvent("UDP receiver stopped" + stopReason);
}
