// What every source that listens for UDP datagrams does with its socket: opens it (bound, a
// multicast group joined on every interface and again when the PC's addresses change, its
// receive buffer enlarged, its arrivals watched) and drains it in batches between waits on the
// socket and the worker's stop. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/worker_signal_win.h"
#include "sources/udp_forwarder_win.h"
#include "status/station_status.h"

// A batch ends after this many datagrams, so that during a flood that never pauses the window,
// the Poster and the listener's own timed work still hear of the newest state every few
// milliseconds.
constexpr int kUdpMaxBatchDatagrams = 256;

// A listener's membership of a multicast group: the interface addresses it joined the group on,
// and this PC's own addresses, whose datagrams it may choose to take alone.
struct GroupMembership {
    std::string who;  // the listener, as the lines the group writes to the log name it
    uint32_t group = 0;  // host order
    std::vector<uint32_t> joined;
    std::vector<uint32_t> own;
};

// How a listener's socket is opened.
struct UdpSocketPlan {
    uint32_t address = 0;  // bound; host order
    int port = 0;
    // Asked before the bind, so that other listeners may have the same port too.
    bool reuseAddress = false;
    // What the log line about a receive buffer smaller than asked for begins with.
    const char* bufferLog = "";
    // Joined on every interface after the bind, when given (its group and who set).
    GroupMembership* group = nullptr;
};

// The step at which a socket could not be had, and the Winsock error (none for kJoin, whose
// text says why).
enum class UdpOpenStep { kCreate, kBind, kJoin, kWatch };
struct UdpOpenFailure {
    UdpOpenStep step = UdpOpenStep::kCreate;
    int error = 0;
    std::string join;
};

// The socket bound as planned, joined to the plan's group, its receive buffer enlarged and its
// arrivals setting wake's event (which also makes it non-blocking); INVALID_SOCKET, with what
// failed, when it cannot be had.
SOCKET openUdpSocket(const UdpSocketPlan& plan, const SocketWake& wake, UdpOpenFailure& failure);

// Why a listener of an address or a group could not start: a short text for its status line,
// and the system's own words for the log (empty when the short text says it all).
struct UdpStartFailure {
    std::string what;
    std::string why;
};

// The socket of a listener whose typed address may be a multicast group, as for WSJT-X and
// JS8Call: bound (a group's port on every interface, shared with the group's other listeners,
// the joins deciding what arrives), joined, non-blocking and watched by wake. membership gets
// who and the address typed, the group when it is one; INVALID_SOCKET, with the reason in
// failure, when the address is no IPv4 address or the socket cannot be had.
SOCKET openAddressOrGroupSocket(const std::string& who, const std::wstring& typedAddress, int port,
                                const WorkerSignal& signal, const SocketWake& wake,
                                GroupMembership& membership, UdpStartFailure& failure);

// Tells a group listener that the PC's addresses changed (sleep, a VPN, a cable): the IP Helper
// calls from a thread of its own, which marks the change and wakes the listener's wait through
// its socket's event. Cancelled, and any call in progress finished, before it goes.
struct AddressWatch {
    std::atomic<bool> changed{false};
    HANDLE wake = nullptr;
    HANDLE handle = nullptr;

    AddressWatch() = default;
    AddressWatch(const AddressWatch&) = delete;
    AddressWatch& operator=(const AddressWatch&) = delete;
    ~AddressWatch();
};

// Starts the watch, waking wake; when the system will not tell, the log says so on who's behalf
// and the listener looks every kAddressCheckMilliseconds alone.
void watchAddresses(AddressWatch& watch, HANDLE wake, const std::string& who);

// A group's interfaces are also looked at this often, for a change the IP Helper did not tell
// (some systems never call back).
constexpr int64_t kAddressCheckMilliseconds = 30'000;

// After a change of the PC's addresses, or when it is time to look (nextCheck, a GetTickCount64
// value, then moves on): the group is joined on the interfaces new to it, and the list of this
// PC's own addresses follows. Returns the time until the next look.
DWORD followAddresses(SOCKET sock, GroupMembership& membership, AddressWatch& addresses,
                      int64_t& nextCheck);

// "address:port" of a datagram's sender, for the log.
std::string senderText(const sockaddr_in& from);

// One datagram as the drain hands it over: its bytes, good until the next receive, and its
// sender.
struct UdpDatagram {
    const char* bytes = nullptr;
    int size = 0;
    sockaddr_in from = {};
};

// What the drain keeps for one run of a listener.
struct UdpDrain {
    UdpDrain(SOCKET socket, const WorkerSignal& worker, HANDLE socketEvent, StatusStore& store)
        : sock(socket), signal(worker), wake(socketEvent), status(store) {}

    SOCKET sock;
    const WorkerSignal& signal;
    HANDLE wake;  // the socket's event (watchSocket)
    StatusStore& status;  // told once a batch, when a datagram of it changed the station status
    // Sends what was forwarded once the socket is drained (sendForwardsWhileIdle).
    UdpForwarder* forward = nullptr;
    std::vector<char> buffer = std::vector<char>(65536);
    int error = 0;  // the Winsock or system error that ended the drain
};

enum class UdpReceived { kDatagram, kNothing, kDrained, kFailed };

// One datagram into the drain's buffer, from the non-blocking socket; kNothing for an empty
// packet or a transient error, kDrained when nothing more is queued, kFailed when the socket
// failed (drain.error then says why).
UdpReceived receiveUdpDatagram(UdpDrain& drain, UdpDatagram& datagram);

enum class UdpBatchEnd { kDrained, kFull, kFailed };

// Takes what is queued, up to one batch: every datagram goes to take in order (every contact
// counts), which says whether it changed the station status; one notice for the batch then
// tells the window and the Poster, which read the final state of every change; the forwarder's
// sender, when take gave it datagrams, is woken after them.
template <typename Take>
UdpBatchEnd receiveUdpBatch(UdpDrain& drain, Take& take) {
    bool applied = false;
    UdpBatchEnd end = UdpBatchEnd::kFull;
    for (int taken = 0; taken < kUdpMaxBatchDatagrams && end == UdpBatchEnd::kFull; ++taken) {
        UdpDatagram datagram;
        switch (receiveUdpDatagram(drain, datagram)) {
            case UdpReceived::kDatagram:
                applied = take(datagram) || applied;
                break;
            case UdpReceived::kNothing:
                break;
            case UdpReceived::kDrained:
                end = UdpBatchEnd::kDrained;
                break;
            case UdpReceived::kFailed:
                end = UdpBatchEnd::kFailed;
                break;
        }
    }
    if (applied) notifyStatusChanged(drain.status);
    return end;
}

// Receives until the stop or a failed socket; false after a failure (drain.error says why).
// Between batches the listener sleeps until a datagram or the stop comes, or until its own timed
// work is due: tick does that work, after every batch and every wait that timed out, and returns
// how long the next wait may last (INFINITE when nothing is due).
template <typename Take, typename Tick>
bool receiveUdpUntilStopped(UdpDrain& drain, Take take, Tick tick) {
    for (;;) {
        const UdpBatchEnd end = receiveUdpBatch(drain, take);
        DWORD limit = tick();
        if (end == UdpBatchEnd::kFailed) return false;
        // A full batch goes on at once, unless a stop came meanwhile.
        if (end == UdpBatchEnd::kFull) {
            if (!drain.signal.running.load()) return true;
            continue;
        }
        // Forwarding waits until the socket is drained: the listener's own datagrams come first.
        if (drain.forward) limit = std::min(limit, sendForwardsWhileIdle(*drain.forward));
        WorkerWake woke;
        while ((woke = waitForStopOr(drain.signal, drain.wake, limit)) == WorkerWake::kTimedOut) {
            limit = tick();
            if (drain.forward) limit = std::min(limit, sendForwardsWhileIdle(*drain.forward));
        }
        if (woke == WorkerWake::kStop) return true;
        if (woke == WorkerWake::kFailed) {
            drain.error = static_cast<int>(GetLastError());
            return false;
        }
    }
}
