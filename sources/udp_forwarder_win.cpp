#include "sources/udp_forwarder_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/endpoint_text.h"
#include "base/error_text_win.h"
#include "base/owned_socket_win.h"
#include "base/text_convert.h"
#include "base/worker_signal_win.h"
#include "settings/listen_address.h"
#include "sources/pc_addresses_win.h"
#include "system/log_win.h"

namespace {

// While a target's socket cannot take more (a slow link's queue is full), it is tried again
// this often; the other targets go on meanwhile.
constexpr DWORD kBlockedRetryMilliseconds = 20;

// What the forwarder keeps for one target: a socket of its own, so that a target whose link is
// slow fills only its own socket's buffer, and the datagrams taken from its queue and not yet
// sent (sent up to next).
struct SenderTarget {
    OwnedSocket sock;
    sockaddr_in to = {};
    std::string text;
    int32_t port = 0;  // the socket's own
    std::vector<std::string> batch;
    size_t count = 0;
    size_t next = 0;
    bool blocked = false;
    ForwardLogGate droppedLog;
    ForwardLogGate failedLog;
    int lastError = 0;
};

std::string plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A non-blocking socket whose sends a refusing target's ICMP answer does not fail, bound now to
// a port of its own on every interface, so that the program's listeners know what it sends by
// that port, whichever address the system sends it from.
bool openTargetSocket(SenderTarget& target, const std::string& who) {
    target.sock.sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    u_long nonBlocking = 1;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    int length = sizeof local;
    if (!target.sock.valid() || ioctlsocket(target.sock.sock, FIONBIO, &nonBlocking) != 0 ||
        bind(target.sock.sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(target.sock.sock, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        logEvent(who + " cannot forward to " + target.text + ": no socket, " +
                 describeSystemError(static_cast<unsigned long>(WSAGetLastError())));
        return false;
    }
    target.port = ntohs(local.sin_port);
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    WSAIoctl(target.sock.sock, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0,
             &returned, nullptr, nullptr);
    return true;
}

enum class Sent { kSent, kBlocked, kFailed };

// One datagram to one target. A refusing target's ICMP answer is not to fail a later send (the
// socket was told so, but not every system heeds it): such a send is tried once more.
Sent sendDatagram(SenderTarget& target, const std::string& datagram) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sendto(target.sock.sock, datagram.data(), static_cast<int>(datagram.size()), 0,
                   reinterpret_cast<const sockaddr*>(&target.to), sizeof target.to) != SOCKET_ERROR) {
            return Sent::kSent;
        }
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) return Sent::kBlocked;
        target.lastError = error;
        if (error != WSAECONNRESET) return Sent::kFailed;
    }
    return Sent::kFailed;
}

// The lines about one target's trouble, each at most once a minute with its count.
void logTrouble(const UdpForwarder& forwarder, SenderTarget& target, uint64_t dropped,
                uint64_t failed, int64_t now) {
    if (const uint64_t count = forwardCountToLog(target.droppedLog, dropped, now)) {
        logEvent(forwarder.who + " dropped " + plural(count, "datagram", "datagrams") +
                 " for " + target.text + ": its queue of " +
                 std::to_string(kForwardQueueDatagrams) + " datagrams or " +
                 std::to_string(kForwardQueueBytes >> 20) +
                 " MiB was full (counted since the last such line)");
    }
    if (const uint64_t count = forwardCountToLog(target.failedLog, failed, now)) {
        logEvent(forwarder.who + " could not forward " + plural(count, "datagram", "datagrams") +
                 " to " + target.text + ": " +
                 describeSystemError(static_cast<unsigned long>(target.lastError)) +
                 " (counted since the last such line)");
    }
}

// Until the next line about a target's trouble is due, or a blocked target is tried again.
DWORD nextWait(const std::vector<SenderTarget>& targets, int64_t now) {
    int64_t wait = -1;
    for (const SenderTarget& target : targets) {
        if (target.blocked) wait = kBlockedRetryMilliseconds;
        for (const ForwardLogGate* gate : {&target.droppedLog, &target.failedLog}) {
            const int64_t due = forwardLogWait(*gate, now);
            if (due >= 0 && (wait < 0 || due < wait)) wait = due;
        }
    }
    return wait < 0 ? INFINITE : static_cast<DWORD>(wait);
}

// Datagrams sent to one target each time the listener's socket is drained: enough to keep
// pace with any stream the listener keeps pace with, few enough to look at the socket again soon.
constexpr size_t kSendsPerIdleTurn = 32;

}  // namespace

struct ForwardSending {
    explicit ForwardSending(size_t count) : targets(count) {}

    std::vector<SenderTarget> targets;
};

namespace {

std::string listenerText(uint32_t address, int port) {
    return wideToUtf8(forwardTargetText(ForwardTarget{address, port}));
}

}  // namespace

UdpForwarder::UdpForwarder() = default;
UdpForwarder::~UdpForwarder() { stopUdpForwarder(*this); }

bool startUdpForwarder(UdpForwarder& forwarder, const std::string& who, const std::wstring& forward,
                       ForwardListener listener, ForwardOrigins* origins) {
    forwarder.who = who;
    // Only a listener on every interface takes datagrams sent to this PC's other addresses.
    if (forwardRuleNeedsOwnAddresses(listener)) listener.ownAddresses = thisPcAddresses(who);
    const ForwardList list = readForwardList(forward, listener);
    for (const ForwardRefusal& refused : list.refused) {
        logEvent(who + " on " + listenerText(listener.listenAddress, listener.port) +
                 " does not forward to \"" + wideToUtf8(refused.entry) + "\": " +
                 wideToUtf8(refused.why));
    }
    if (list.targets.empty()) return true;
    forwarder.targets = list.targets;
    std::string names;
    for (const ForwardTarget& target : list.targets) {
        names += (names.empty() ? "" : ", ") + wideToUtf8(forwardTargetText(target));
    }
    auto sending = std::make_unique<ForwardSending>(list.targets.size());
    for (size_t i = 0; i < list.targets.size(); ++i) {
        SenderTarget& target = sending->targets[i];
        target.to.sin_family = AF_INET;
        target.to.sin_addr.s_addr = htonl(list.targets[i].address);
        target.to.sin_port = htons(static_cast<u_short>(list.targets[i].port));
        target.text = wideToUtf8(forwardTargetText(list.targets[i]));
        if (!openTargetSocket(target, who)) return false;
    }
    if (origins) {
        forwarder.origins = origins;
        for (const SenderTarget& target : sending->targets) {
            addForwardOrigin(*origins, target.port);
            forwarder.ports.push_back(target.port);
        }
    }
    forwarder.sending = std::move(sending);
    forwarder.queues = std::make_unique<ForwardQueues>(list.targets.size());
    logEvent(who + " forwards every datagram it takes to " + names);
    return true;
}

DWORD sendForwardsWhileIdle(UdpForwarder& forwarder) {
    if (!forwarder.sending) return INFINITE;
    std::vector<SenderTarget>& targets = forwarder.sending->targets;
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    bool more = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        SenderTarget& target = targets[i];
        ForwardQueue& queue = forwarder.queues->queues[i];
        if (target.next == target.count) {
            target.count = takeForwardDatagrams(queue, target.batch);
            target.next = 0;
        }
        const uint64_t dropped = std::exchange(queue.dropped, 0);
        uint64_t failed = 0;
        target.blocked = false;
        for (size_t sent = 0; sent < kSendsPerIdleTurn && target.next < target.count; ++sent) {
            const Sent result = sendDatagram(target, target.batch[target.next]);
            if (result == Sent::kBlocked) {
                target.blocked = true;
                break;
            }
            if (result == Sent::kFailed) ++failed;
            releaseLargeStorage(target.batch[target.next]);
            ++target.next;
        }
        if (!target.blocked && (target.next < target.count || queue.count > 0)) more = true;
        logTrouble(forwarder, target, dropped, failed, now);
    }
    return more ? 0 : nextWait(targets, static_cast<int64_t>(GetTickCount64()));
}

void forwardUdpDatagram(UdpForwarder& forwarder, const char* bytes, int size,
                        const sockaddr_in& from) {
    if (!forwarder.queues) return;
    if (forwarder.origins &&
        isForwardedHere(*forwarder.origins, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port),
                        static_cast<int64_t>(GetTickCount64()), isThisPcAddress)) {
        if (!std::exchange(forwarder.toldForwardedHere, true)) {
            char sender[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
            logEvent(forwarder.who + " does not send on what this program's own forwarding sent "
                     "it, from " + endpointText(sender, ntohs(from.sin_port)) +
                     " (a \"Forward to\" entry reaches another of its listeners; said once)");
        }
        return;
    }
    queueForAllTargets(*forwarder.queues, bytes, static_cast<size_t>(size));
}

void stopUdpForwarder(UdpForwarder& forwarder) {
    forwarder.sending.reset();
    forwarder.queues.reset();
    // Told once the sockets are closed: while a socket is open, its port is always known.
    if (forwarder.origins) {
        for (int32_t port : forwarder.ports) removeForwardOrigin(*forwarder.origins, port);
    }
    forwarder.ports.clear();
}
