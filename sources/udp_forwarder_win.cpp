#include "sources/udp_forwarder_win.h"

#include <winsock2.h>
#include <mswsock.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/error_text_win.h"
#include "base/owned_socket_win.h"
#include "base/text_convert.h"
#include "base/worker_signal_win.h"
#include "settings/listen_address.h"
#include "sources/pc_addresses_win.h"
#include "system/log_win.h"
#include "system/worker_start_win.h"

namespace {

// What the sender keeps for one target.
struct SenderTarget {
    sockaddr_in to = {};
    std::string text;
    std::vector<std::string> batch;
    ForwardLogGate droppedLog;
    ForwardLogGate failedLog;
    int lastError = 0;
};

std::string plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One datagram to one target. A refusing target's ICMP answer is not to fail a later send (the
// socket was told so, but not every system heeds it): such a send is tried once more.
bool sendDatagram(SOCKET sock, const SenderTarget& target, const std::string& datagram, int& error) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sendto(sock, datagram.data(), static_cast<int>(datagram.size()), 0,
                   reinterpret_cast<const sockaddr*>(&target.to), sizeof target.to) != SOCKET_ERROR) {
            return true;
        }
        error = WSAGetLastError();
        if (error != WSAECONNRESET) return false;
    }
    return false;
}

// The lines about one target's trouble, each at most once a minute with its count.
void logTrouble(const UdpForwarder& forwarder, SenderTarget& target, uint64_t dropped,
                uint64_t failed, int64_t now) {
    if (const uint64_t count = forwardCountToLog(target.droppedLog, dropped, now)) {
        logEvent(forwarder.who + " dropped " + plural(count, "datagram", "datagrams") +
                 " for " + target.text + ": its queue of " +
                 std::to_string(kForwardQueueDatagrams) +
                 " was full (counted since the last such line)");
    }
    if (const uint64_t count = forwardCountToLog(target.failedLog, failed, now)) {
        logEvent(forwarder.who + " could not forward " + plural(count, "datagram", "datagrams") +
                 " to " + target.text + ": " +
                 describeSystemError(static_cast<unsigned long>(target.lastError)) +
                 " (counted since the last such line)");
    }
}

DWORD nextLogWait(const std::vector<SenderTarget>& targets, int64_t now) {
    int64_t wait = -1;
    for (const SenderTarget& target : targets) {
        for (const ForwardLogGate* gate : {&target.droppedLog, &target.failedLog}) {
            const int64_t due = forwardLogWait(*gate, now);
            if (due >= 0 && (wait < 0 || due < wait)) wait = due;
        }
    }
    return wait < 0 ? INFINITE : static_cast<DWORD>(wait);
}

bool stopAsked(const UdpForwarder& forwarder) {
    return WaitForSingleObject(forwarder.stop.handle, 0) == WAIT_OBJECT_0;
}

// The sender's thread: waits for queued datagrams or the stop, and sends what waits, each
// target's in the order received. Its socket is its own and closed when it ends.
void sendUntilStopped(UdpForwarder& forwarder) {
    OwnedSocket owned(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!owned.valid()) {
        logEvent(forwarder.who + " cannot forward: no socket, " +
                 describeSystemError(static_cast<unsigned long>(WSAGetLastError())));
        return;
    }
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    WSAIoctl(owned.sock, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &returned,
             nullptr, nullptr);
    std::vector<SenderTarget> targets(forwarder.targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i].to.sin_family = AF_INET;
        targets[i].to.sin_addr.s_addr = htonl(forwarder.targets[i].address);
        targets[i].to.sin_port = htons(static_cast<u_short>(forwarder.targets[i].port));
        targets[i].text = wideToUtf8(forwardTargetText(forwarder.targets[i]));
    }
    std::vector<size_t> waiting(targets.size());
    std::vector<uint64_t> dropped(targets.size());
    DWORD limit = INFINITE;
    for (;;) {
        const WorkerWake woke = waitForStopOr(forwarder.stop.handle, forwarder.wake.handle, limit);
        if (woke == WorkerWake::kStop) return;
        if (woke == WorkerWake::kFailed) {
            logEvent(forwarder.who + " stopped forwarding: " +
                     describeSystemError(static_cast<unsigned long>(GetLastError())));
            return;
        }
        {
            const std::lock_guard<std::mutex> hold(forwarder.queues->lock);
            for (size_t i = 0; i < targets.size(); ++i) {
                ForwardQueue& queue = forwarder.queues->queues[i];
                waiting[i] = takeForwardDatagrams(queue, targets[i].batch);
                dropped[i] = std::exchange(queue.dropped, 0);
            }
        }
        for (size_t i = 0; i < targets.size(); ++i) {
            if (stopAsked(forwarder)) return;
            uint64_t failed = 0;
            for (size_t k = 0; k < waiting[i]; ++k) {
                if (!sendDatagram(owned.sock, targets[i], targets[i].batch[k], targets[i].lastError)) {
                    ++failed;
                }
            }
            logTrouble(forwarder, targets[i], dropped[i], failed,
                       static_cast<int64_t>(GetTickCount64()));
        }
        limit = nextLogWait(targets, static_cast<int64_t>(GetTickCount64()));
    }
}

std::string listenerText(uint32_t address, int port) {
    return wideToUtf8(forwardTargetText(ForwardTarget{address, port}));
}

}  // namespace

UdpForwarder::~UdpForwarder() { stopUdpForwarder(*this); }

bool startUdpForwarder(UdpForwarder& forwarder, const std::string& who, const std::wstring& forward,
                       uint32_t listenAddress, int port) {
    forwarder.who = who;
    ForwardListener listener{listenAddress, port, {}};
    // Only a listener on every interface takes datagrams sent to this PC's other addresses.
    if (listenAddress == 0 || isMulticastGroup(listenAddress)) {
        listener.ownAddresses = thisPcAddresses(who);
    }
    const ForwardList list = readForwardList(forward, listener);
    for (const ForwardRefusal& refused : list.refused) {
        logEvent(who + " on " + listenerText(listenAddress, port) + " does not forward to \"" +
                 wideToUtf8(refused.entry) + "\": " + wideToUtf8(refused.why));
    }
    if (list.targets.empty()) return true;
    forwarder.targets = list.targets;
    forwarder.stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    forwarder.wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::string names;
    for (const ForwardTarget& target : list.targets) {
        names += (names.empty() ? "" : ", ") + wideToUtf8(forwardTargetText(target));
    }
    if (!forwarder.stop.valid() || !forwarder.wake.valid()) {
        logEvent(who + " cannot forward to " + names + ": Windows gave it no event");
        return false;
    }
    forwarder.queues = std::make_unique<ForwardQueues>(list.targets.size());
    if (!startWorkerThread(forwarder.sender, L"UDP forwarder",
                           [&forwarder] { sendUntilStopped(forwarder); })) {
        forwarder.queues.reset();
        return false;
    }
    logEvent(who + " forwards every datagram it takes to " + names);
    return true;
}

void wakeUdpForwarder(UdpForwarder& forwarder) {
    if (!forwarder.queued) return;
    forwarder.queued = false;
    SetEvent(forwarder.wake.handle);
}

void stopUdpForwarder(UdpForwarder& forwarder) {
    if (forwarder.stop.valid()) SetEvent(forwarder.stop.handle);
    if (forwarder.sender.joinable()) forwarder.sender.join();
    forwarder.queues.reset();
}
