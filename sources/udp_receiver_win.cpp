#include "sources/udp_receiver_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "settings/listen_address.h"
#include "sources/datagram_parser.h"
#include "sources/dump_file_win.h"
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

std::string endpointText(const std::string& address, int port) {
    return address + ":" + std::to_string(port);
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

// How long one wait for a datagram lasts before the loop looks at its running flag again: the
// bound on how long a stop waits for the receiver.
constexpr long kWaitSliceMicroseconds = 100 * 1000;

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

// Waits up to one slice for a datagram; false when the socket failed (error then holds why).
bool waitForDatagram(SOCKET sock, int& error) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock, &readable);
    timeval slice = {0, kWaitSliceMicroseconds};
    if (select(0, &readable, nullptr, nullptr, &slice) != SOCKET_ERROR) return true;
    error = WSAGetLastError();
    return false;
}

// The socket bound to address:port, non-blocking and with its receive buffer enlarged;
// INVALID_SOCKET, with the log line that says why in failure, when it cannot be had.
SOCKET openReceiveSocket(uint32_t listenAddress, int port, const std::string& address,
                         std::string& failure) {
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
    // Non-blocking, so that an empty queue ends a batch without asking the system how much is
    // queued after every datagram: under Wine each such question is another round trip to its
    // server and costs as much as the receive itself.
    u_long nonBlocking = 1;
    if (ioctlsocket(sock, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        failure = "UDP receiver cannot make its socket non-blocking: " +
                  describeSystemError(WSAGetLastError());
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

}  // namespace

void udpReceiverThread(UdpReceiverContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    const int port = ctx.port;
    const std::string address = wideToUtf8(ctx.address);
    std::string failure;
    SOCKET sock = INVALID_SOCKET;
    // A mistyped address must not quietly open the port on every interface.
    uint32_t listenAddress = 0;
    if (!parseListenAddress(listenAddressText(ctx.address), listenAddress)) {
        failure = "UDP receiver not started: \"" + address + "\" is not an IPv4 address";
    } else {
        sock = openReceiveSocket(listenAddress, port, address, failure);
    }
    if (sock == INVALID_SOCKET) {
        logEvent(failure);
        worker.running.store(false);
        postToWindow(ctx.window, WM_UDP_STATE, kUdpBindFailed, port);
        return;
    }
    OwnedSocket owned{sock};
    postToWindow(ctx.window, WM_UDP_STATE, kUdpListening, port);
    logEvent("UDP receiver listening on " + endpointText(address, port));
    DatagramLogGate datagramLog;
    std::string stopReason;

    // Drains what is queued: every datagram is parsed and applied in order (every contact counts),
    // but the slow steps run once per batch. The dump file gets the newest datagram byte for byte,
    // and one notice tells the window and the Poster, which read the final state of every change.
    // The receiver keeps its socket to itself and looks at the running flag between waits, so a
    // stop never closes a handle that a receive call is about to use.
    std::vector<char> buffer(65536);
    std::string newest;
    DatagramScratch scratch;
    int error = 0;
    bool failed = false;
    while (!failed && worker.running.load()) {
        bool received = false;
        bool applied = false;
        bool drained = false;
        for (int taken = 0; taken < kMaxBatchDatagrams; ++taken) {
            int size = 0;
            sockaddr_in from = {};
            const Received outcome = receiveOne(sock, buffer, size, from, error);
            if (outcome == Received::kDrained) {
                drained = true;
                break;
            }
            if (outcome == Received::kStop) {
                failed = true;
                break;
            }
            if (outcome == Received::kNothing) continue;
            const bool testMode = ctx.testModeOn && ctx.testModeOn->load();
            logDatagram(datagramLog, from, size, testMode);
            if (testMode) continue;
            newest.assign(buffer.data(), static_cast<size_t>(size));
            received = true;
            applied = applyDatagram(*ctx.status, newest, scratch) || applied;
        }
        if (received) writeDumpFile(ctx.settingsFilePath, L"vantrel-udp-last.xml", newest);
        if (applied) notifyStatusChanged(*ctx.status);
        if (drained && !failed) failed = !waitForDatagram(sock, error);
    }
    if (failed) {
        stopReason = ": receive failed, " + describeSystemError(error);
        worker.running.store(false);  // ended by itself: a later start may begin afresh
    }

    owned.close();
    postToWindow(ctx.window, WM_UDP_STATE, kUdpStopped, port);
    logEvent("UDP receiver stopped" + stopReason);
}
