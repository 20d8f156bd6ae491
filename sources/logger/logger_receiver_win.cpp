#include "sources/logger/logger_receiver_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/endpoint_text.h"
#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "settings/listen_address.h"
#include "sources/logger/datagram_parser.h"
#include "sources/dump_file_win.h"
#include "sources/dump_throttle.h"
#include "system/log_rules.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"

namespace {

// Room for a burst of a few thousand typical datagrams while the loop is held up (a loaded
// machine, or Wine, where every receive is a round trip to its server).
constexpr int kReceiveBufferBytes = 4 << 20;
// A batch also ends after this many datagrams, so that during a flood that never pauses the
// dump file, the window and the Poster still hear of the newest state every few milliseconds.
constexpr int kMaxBatchDatagrams = 256;

// A stray empty packet, an ICMP port-unreachable echo or an oversized datagram says
// nothing about our socket; ending the loop on them would switch the receiver off silently.
bool isTransientReceiveError(int error) {
    return error == WSAECONNRESET || error == WSAEMSGSIZE;
}

// The system may grant less than asked (Wine passes the request to a host that caps it); the
// receiver works with what it got, and the log says so.
void enlargeReceiveBuffer(SOCKET sock) {
    const int wanted = kReceiveBufferBytes;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&wanted), sizeof(wanted));
    int granted = 0;
    int length = sizeof(granted);
    if (getsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &length) ==
            SOCKET_ERROR ||
        granted < wanted) {
        logEvent("UDP receive buffer: " + std::to_string(granted) + " bytes granted of " +
                 std::to_string(wanted) + " asked for");
    }
}

// The first datagram after start or after a quiet minute says where the logger sends from.
void logDatagram(DatagramLogGate& gate, const sockaddr_in& from, int bytes, bool ignored) {
    if (!shouldLogDatagram(gate, static_cast<int64_t>(GetTickCount64()))) return;
    char sender[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    logEvent("UDP datagram from " + endpointText(sender, ntohs(from.sin_port)) + ", " +
             std::to_string(bytes) + " bytes (first after start or a quiet minute)" +
             (ignored ? "; ignored while test mode is on" : ""));
}

enum class Received { kDatagram, kNothing, kDrained, kStop };

// One datagram into buffer, with its sender, from the non-blocking socket; kNothing for an empty
// packet or a transient error, kDrained when nothing more is queued, kStop when the socket failed
// (error then holds the Winsock error).
Received receiveOne(SOCKET sock, std::vector<char>& buffer, int& size, sockaddr_in& from,
                    int& error) {
    int fromLength = sizeof from;
    size = recvfrom(sock, buffer.data(), static_cast<int>(buffer.size()), 0,
                    reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (size == 0) return Received::kNothing;
    if (size != SOCKET_ERROR) return Received::kDatagram;
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return Received::kDrained;
    if (isTransientReceiveError(error)) return Received::kNothing;
    return Received::kStop;
}

// The socket bound to address:port, with its receive buffer enlarged and its arrivals setting
// wake's event; INVALID_SOCKET, with the log line that says why in failure, when it cannot be had.
SOCKET openReceiveSocket(uint32_t listenAddress, int port, const std::string& address,
                         const SocketWake& wake, std::string& failure) {
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock == INVALID_SOCKET) {
        failure = "UDP receiver cannot create its socket: " + describeSystemError(WSAGetLastError());
        return INVALID_SOCKET;
    }
    BOOL reuse = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
               sizeof(reuse));

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(port));
    local.sin_addr.s_addr = htonl(listenAddress);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR) {
        failure = "UDP receiver cannot bind " + endpointText(address, port) + ": " +
                  describeSystemError(WSAGetLastError());
        closesocket(sock);
        return INVALID_SOCKET;
    }

    enlargeReceiveBuffer(sock);
    // Also makes the socket non-blocking, so that an empty queue ends a batch without asking the
    // system how much is queued after every datagram: under Wine each such question is another
    // round trip to its server and costs as much as the receive itself.
    int error = 0;
    if (!watchSocket(wake, sock, FD_READ, error)) {
        failure = "UDP receiver cannot watch its socket: " + describeSystemError(error);
        closesocket(sock);
        return INVALID_SOCKET;
    }
    return sock;
}

// The receiver's socket, closed however the receiver ends, a failure that unwinds it
// included: only the thread that opened it closes it, and a port left bound would keep the
// next receiver from it.
struct OwnedSocket {
    SOCKET sock;
    ~OwnedSocket() { close(); }
    void close() {
        if (sock != INVALID_SOCKET) closesocket(sock);
        sock = INVALID_SOCKET;
    }
};

// The receiver's socket for its settings, or INVALID_SOCKET with the reason in failure.
SOCKET startListening(const UdpReceiverContext& ctx, const SocketWake& wake,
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
    return openReceiveSocket(listenAddress, ctx.settings.port, address, wake, failure);
}

// What the receive loop keeps from one batch to the next.
struct ReceiveLoop {
    ReceiveLoop(const UdpReceiverContext& context, SOCKET socket) : ctx(context), sock(socket) {}

    const UdpReceiverContext& ctx;
    SOCKET sock;
    std::vector<char> buffer = std::vector<char>(65536);
    std::string newest;  // the newest datagram taken, byte for byte, for the dump file
    DumpThrottle dump;
    DatagramScratch scratch;
    DatagramLogGate datagramLog;
    int error = 0;  // the Winsock or system error that ended the loop
};

// The dump file gets the newest datagram when its interval is up, or whatever is pending when
// force is set (the receiver ends).
void writeDump(ReceiveLoop& loop, bool force) {
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    if (!(force ? takeDumpPending(loop.dump, now) : takeDumpDue(loop.dump, now))) return;
    writeDumpFile(loop.ctx.settingsFilePath, L"vantrel-udp-last.xml", loop.newest);
}

enum class BatchEnd { kDrained, kFull, kFailed };

// Takes what is queued, up to one batch: every datagram is parsed and applied in order (every
// contact counts), but the slow steps run once per batch at most: the dump file gets the newest
// datagram when its interval is up, and one notice tells the window and the Poster, which read
// the final state of every change.
BatchEnd receiveBatch(ReceiveLoop& loop) {
    bool applied = false;
    BatchEnd end = BatchEnd::kFull;
    for (int taken = 0; taken < kMaxBatchDatagrams; ++taken) {
        int size = 0;
        sockaddr_in from = {};
        const Received outcome = receiveOne(loop.sock, loop.buffer, size, from, loop.error);
        if (outcome == Received::kDrained) {
            end = BatchEnd::kDrained;
            break;
        }
        if (outcome == Received::kStop) {
            end = BatchEnd::kFailed;
            break;
        }
        if (outcome == Received::kNothing) continue;
        const bool testMode = loop.ctx.testModeOn && loop.ctx.testModeOn->load();
        logDatagram(loop.datagramLog, from, size, testMode);
        if (testMode) continue;
        loop.newest.assign(loop.buffer.data(), static_cast<size_t>(size));
        noteDumpPending(loop.dump);
        applied = applyDatagram(*loop.ctx.status, loop.newest, loop.scratch) || applied;
    }
    // The notice first: the Poster's post is what the operator waits for, and the file follows
    // within its interval anyway.
    if (applied) notifyStatusChanged(*loop.ctx.status);
    writeDump(loop, false);
    return end;
}

enum class Wake { kDatagrams, kStop, kFailed };

// Waits for datagrams or the stop, without a time limit unless a dump is pending; writes the
// dump when its time comes during the wait. After kFailed, loop.error says why.
Wake waitForDatagrams(ReceiveLoop& loop, const SocketWake& wake) {
    for (;;) {
        const int64_t bound =
            dumpWaitMilliseconds(loop.dump, static_cast<int64_t>(GetTickCount64()));
        const DWORD limit = bound < 0 ? INFINITE : static_cast<DWORD>(bound);
        switch (waitForStopOr(*loop.ctx.signal, wake.event, limit)) {
            case WorkerWake::kEvent:
                return Wake::kDatagrams;
            case WorkerWake::kTimedOut:
                writeDump(loop, false);
                continue;
            case WorkerWake::kFailed:
                loop.error = static_cast<int>(GetLastError());
                return Wake::kFailed;
            case WorkerWake::kStop:
                return Wake::kStop;
        }
    }
}

// Receives until the stop or a failed socket; false after a failure (loop.error says why).
bool receiveUntilStopped(ReceiveLoop& loop, const SocketWake& wake) {
    const WorkerSignal& worker = *loop.ctx.signal;
    for (;;) {
        const BatchEnd end = receiveBatch(loop);
        if (end == BatchEnd::kFailed) return false;
        // A full batch goes on at once, unless a stop came meanwhile.
        if (end == BatchEnd::kFull) {
            if (!worker.running.load()) return true;
            continue;
        }
        const Wake woke = waitForDatagrams(loop, wake);
        if (woke != Wake::kDatagrams) return woke == Wake::kStop;
    }
}

}  // namespace

void udpReceiverThread(UdpReceiverContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    const int port = ctx.settings.port;
    // Made before the socket and so closed after it: the socket's arrivals set it.
    const SocketWake wake;
    std::string failure;
    OwnedSocket owned{startListening(ctx, wake, failure)};
    if (owned.sock == INVALID_SOCKET) {
        logEvent(failure);
        worker.running.store(false);
        reportSourceState(ctx.state, kUdpBindFailed);
        return;
    }
    reportSourceState(ctx.state, kUdpListening);
    logEvent("UDP receiver listening on " + endpointText(wideToUtf8(ctx.settings.address), port));

    // The receiver keeps its socket to itself and waits on it together with its stop signal, so
    // a stop never closes a handle that a receive call is about to use, and an idle receiver
    // sleeps until a datagram or the stop comes.
    ReceiveLoop loop(ctx, owned.sock);
    const bool failed = !receiveUntilStopped(loop, wake);
    writeDump(loop, true);
    std::string stopReason;
    if (failed) {
        stopReason = ": receive failed, " + describeSystemError(static_cast<unsigned long>(loop.error));
        worker.running.store(false);  // ended by itself: a later start may begin afresh
    }

    owned.close();
    reportSourceState(ctx.state, kUdpStopped);
    logEvent("UDP receiver stopped" + stopReason);
}
