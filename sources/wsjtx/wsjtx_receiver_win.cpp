#include "sources/wsjtx/wsjtx_receiver_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/endpoint_text.h"
#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "settings/listen_address.h"
#include "sources/wsjtx/wsjtx_log_gate.h"
#include "sources/wsjtx/wsjtx_message.h"
#include "sources/wsjtx/wsjtx_origin.h"
#include "sources/wsjtx/wsjtx_update.h"
#include "system/log_rules.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"

namespace {

// As the logger receiver: room for a burst while the loop is held up, and a batch ends after
// this many datagrams so that the window and the Poster hear of the newest state during a
// flood that never pauses.
constexpr int kReceiveBufferBytes = 4 << 20;
constexpr int kMaxBatchDatagrams = 256;

bool isTransientReceiveError(int error) {
    return error == WSAECONNRESET || error == WSAEMSGSIZE;
}

std::string addressText(uint32_t hostOrder) {
    in_addr address = {};
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// What one run of the listener reports with.
struct ListenerRun {
    const WsjtxReceiverContext& ctx;
    WsjtxLine shown;

    // Keeps the line for the window and tells it; nothing is posted when the line is the same,
    // so a Heartbeat every few seconds costs the window nothing.
    void show(const WsjtxLine& line) {
        if (line == shown) return;
        shown = line;
        reportSourceState(ctx.state, static_cast<int>(line.state), line.detail);
    }
    void showError(const std::string& why) {
        show(WsjtxLine{WsjtxState::kError, wsjtxDetail(utf8ToWide(why))});
    }
};

void enlargeReceiveBuffer(SOCKET sock) {
    const int wanted = kReceiveBufferBytes;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&wanted), sizeof(wanted));
    int granted = 0;
    int length = sizeof(granted);
    if (getsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &length) ==
            SOCKET_ERROR ||
        granted < wanted) {
        logEvent("WSJT-X listener receive buffer: " + std::to_string(granted) + " bytes granted of " +
                 std::to_string(wanted) + " asked for");
    }
}

bool joinGroup(SOCKET sock, uint32_t group, uint32_t interfaceAddress, int& error) {
    ip_mreq request = {};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(interfaceAddress);
    if (setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request),
                   sizeof request) == 0) {
        return true;
    }
    error = WSAGetLastError();
    return false;
}

// The IPv4 address of every interface that is up, loopback ones left out (loopback is joined
// on its own), each with the interface's name for the log.
struct InterfaceAddress {
    uint32_t hostOrder;
    std::string name;
};

std::vector<InterfaceAddress> interfaceAddresses() {
    std::vector<InterfaceAddress> found;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between asking its size and reading it; a few tries are plenty.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        logEvent("WSJT-X listener cannot list the network interfaces: " + describeSystemError(result));
        return found;
    }
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET) continue;
            const uint32_t hostOrder =
                ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
            if ((hostOrder >> 24) == 127) continue;
            found.push_back(InterfaceAddress{
                hostOrder, adapter->FriendlyName ? wideToUtf8(adapter->FriendlyName) : std::string()});
        }
    }
    return found;
}

// What a group listener keeps of the PC's network: the interface addresses it joined the
// group on, and this PC's own addresses, whose datagrams it takes.
struct GroupMembership {
    uint32_t group = 0;
    std::vector<uint32_t> joined;
    std::vector<uint32_t> own;
};

std::string whereText(const InterfaceAddress& target) {
    return addressText(target.hostOrder) + (target.name.empty() ? std::string() : " (" + target.name + ")");
}

// Loopback and every interface: where a group is joined, and this PC's own addresses.
std::vector<InterfaceAddress> groupTargets() {
    std::vector<InterfaceAddress> targets = {{INADDR_LOOPBACK, "loopback"}};
    for (InterfaceAddress& other : interfaceAddresses()) targets.push_back(std::move(other));
    return targets;
}

// Joins the group on each of targets not joined yet, so that WSJT-X reaches the listener
// whichever interface it sends the group's datagrams out of, and forgets interfaces gone (joined
// again when they come back); targets become this PC's own addresses. An interface that refuses
// is logged and skipped; false when the group is joined nowhere.
bool joinEverywhere(SOCKET sock, GroupMembership& membership,
                    const std::vector<InterfaceAddress>& targets, std::string& failure) {
    const std::string groupText = addressText(membership.group);
    std::vector<uint32_t> present;
    for (const InterfaceAddress& target : targets) present.push_back(target.hostOrder);
    membership.own = present;
    std::vector<uint32_t> joined;
    for (uint32_t address : membership.joined) {
        if (std::find(present.begin(), present.end(), address) != present.end()) joined.push_back(address);
    }
    for (const InterfaceAddress& target : targets) {
        if (std::find(joined.begin(), joined.end(), target.hostOrder) != joined.end()) continue;
        int error = 0;
        // Already a member there (the address came back on an interface that kept it): joined.
        if (joinGroup(sock, membership.group, target.hostOrder, error) || error == WSAEADDRINUSE) {
            joined.push_back(target.hostOrder);
            logEvent("WSJT-X listener joined group " + groupText + " on " + whereText(target));
        } else {
            logEvent("WSJT-X listener cannot join group " + groupText + " on " + whereText(target) +
                     ": " + describeSystemError(static_cast<unsigned long>(error)));
        }
    }
    membership.joined = std::move(joined);
    if (membership.joined.empty()) failure = "cannot join group " + groupText + " on any interface";
    return !membership.joined.empty();
}

// Tells the listener that the PC's addresses changed (sleep, a VPN, a cable): the IP Helper
// calls from a thread of its own, which marks the change and wakes the listener's wait through
// its socket's event. Cancelled, and any call in progress finished, before it goes.
struct AddressWatch {
    std::atomic<bool> changed{false};
    HANDLE wake = nullptr;
    HANDLE handle = nullptr;

    AddressWatch() = default;
    AddressWatch(const AddressWatch&) = delete;
    AddressWatch& operator=(const AddressWatch&) = delete;
    ~AddressWatch() {
        if (handle) CancelMibChangeNotify2(handle);
    }
};

void CALLBACK onAddressChange(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE type) {
    if (type == MibInitialNotification) return;
    auto* watch = static_cast<AddressWatch*>(context);
    watch->changed.store(true);
    SetEvent(watch->wake);
}

void watchAddresses(AddressWatch& watch, HANDLE wake) {
    watch.wake = wake;
    const DWORD result =
        NotifyUnicastIpAddressChange(AF_INET, onAddressChange, &watch, FALSE, &watch.handle);
    if (result != NO_ERROR) {
        watch.handle = nullptr;
        logEvent("WSJT-X listener is not told of changes of this PC's addresses (it looks at them "
                 "every 30 s instead): " + describeSystemError(result));
    }
}

// Why the listener could not start: a short text for the status line, and the system's own
// words for the log.
struct StartFailure {
    std::string what;
    std::string why;
};

// The socket for the settings, bound and (for a group) joined, non-blocking and watched by
// wake; INVALID_SOCKET with the reason in failure.
SOCKET openListenSocket(const WsjtxReceiverContext& ctx, const SocketWake& wake,
                        GroupMembership& membership, StartFailure& failure) {
    const std::string typed = wideToUtf8(listenAddressText(ctx.settings.address));
    const int port = ctx.settings.port;
    if (!ctx.signal->stopEvent) {
        failure.what = "Windows gave it no stop event";
        return INVALID_SOCKET;
    }
    uint32_t address = 0;
    if (!parseListenAddress(listenAddressText(ctx.settings.address), address)) {
        failure.what = "\"" + typed + "\" is not an IPv4 address";
        return INVALID_SOCKET;
    }
    const bool group = isMulticastGroup(address);

    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock == INVALID_SOCKET) {
        failure = {"cannot create a socket", describeSystemError(WSAGetLastError())};
        return INVALID_SOCKET;
    }
    if (group) {
        // Other programs (GridTracker, JTAlert, ...) listen on the same group and port; the
        // port is shared only when every listener asks for it before binding.
        BOOL reuse = TRUE;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                   sizeof(reuse));
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(port));
    // A group's datagrams arrive addressed to the group, on whichever interface: the port is
    // bound on every interface and the joins decide what arrives.
    local.sin_addr.s_addr = htonl(group ? INADDR_ANY : address);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR) {
        failure = {group ? "cannot bind port " + std::to_string(port) : "cannot bind " + endpointText(typed, port),
                   describeSystemError(WSAGetLastError())};
        closesocket(sock);
        return INVALID_SOCKET;
    }
    membership.group = address;
    if (group && !joinEverywhere(sock, membership, groupTargets(), failure.what)) {
        closesocket(sock);
        return INVALID_SOCKET;
    }
    enlargeReceiveBuffer(sock);
    int error = 0;
    if (!watchSocket(wake, sock, FD_READ, error)) {
        failure = {"cannot watch its socket", describeSystemError(static_cast<unsigned long>(error))};
        closesocket(sock);
        return INVALID_SOCKET;
    }
    return sock;
}

// Closed however the listener ends: only the thread that opened it closes it.
struct OwnedSocket {
    SOCKET sock;
    ~OwnedSocket() { close(); }
    void close() {
        if (sock != INVALID_SOCKET) closesocket(sock);
        sock = INVALID_SOCKET;
    }
};

std::string senderText(const sockaddr_in& from) {
    char sender[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    return endpointText(sender, ntohs(from.sin_port));
}

// What the receive loop keeps from one batch to the next.
struct ReceiveLoop {
    ReceiveLoop(ListenerRun& listener, SOCKET socket, GroupMembership& groupMembership)
        : run(listener), sock(socket), membership(groupMembership) {}

    ListenerRun& run;
    SOCKET sock;
    GroupMembership& membership;
    // A group listener that takes only this PC's own datagrams.
    bool onlyOwn = false;
    IgnoredOrigins ignoredOrigins;
    // One line a minute per sender about its Heartbeats, versions and Close.
    WsjtxLogGate senderLog;
    std::vector<char> buffer = std::vector<char>(65536);
    WsjtxMessage message;
    StationRecord scratch;
    WsjtxSenders senders;
    // Anyone may send anything to the port: one line for the first datagram that is no
    // message, and again only after a quiet minute.
    DatagramLogGate unreadLog;
    int error = 0;  // the Winsock or system error that ended the loop
};

// The log hears of news only: a sender heard for the first time, a version it had not given,
// its Close, all in one line for a datagram. Every other message is silent, so a Status every
// second never floods the log, and the sender's lines pass its gate, so a sender that alternates
// versions or Heartbeat and Close gets one line a minute and a count.
void logNews(ReceiveLoop& loop, const WsjtxLine& before, const WsjtxLine& after,
             const WsjtxNews& news, const sockaddr_in& from) {
    const std::string id = "\"" + wideToUtf8(wsjtxDetail(loop.message.id)) + "\"";
    const std::string version = wideToUtf8(wsjtxDetail(loop.message.heartbeat.version));
    const bool closed = after.state == WsjtxState::kClosed && after != before;
    std::string line;
    if (news.newSender) line = "WSJT-X listener heard " + id + " from " + senderText(from);
    if (news.newVersion) {
        line += line.empty() ? "WSJT-X listener: " + id + " is version " + version : ", version " + version;
    }
    if (closed) line += line.empty() ? "WSJT-X listener: " + id + " closed" : ", closed";
    if (line.empty()) return;
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    if (std::optional<std::string> written = wsjtxLogLineFor(loop.senderLog, id, line, now)) {
        logEvent(*written);
    }
}

// The counts of the senders' minutes that have ended; the time until the next one ends.
DWORD logSenderCounts(ReceiveLoop& loop) {
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    for (const std::string& line : takeDueWsjtxLogCounts(loop.senderLog, now)) logEvent(line);
    const std::optional<int64_t> due = nextWsjtxLogDue(loop.senderLog);
    if (!due) return INFINITE;
    return static_cast<DWORD>(std::max<int64_t>(*due - now, 0));
}

// A group's datagram from another PC while only this PC's are taken: dropped, and the first from
// each address says what to tick.
bool ignoredAsOtherPc(ReceiveLoop& loop, const sockaddr_in& from) {
    if (!loop.onlyOwn) return false;
    const uint32_t address = ntohl(from.sin_addr.s_addr);
    if (isOwnAddress(loop.membership.own, address)) return false;
    switch (ignoredOriginLine(loop.ignoredOrigins, address)) {
        case IgnoredOriginLine::kFirst:
            logEvent("WSJT-X listener ignored a datagram from another PC, " + senderText(from) +
                     ": to take WSJT-X messages from other PCs, tick \"Also take WSJT-X messages "
                     "from other PCs\" on the WSJT-X / JS8Call page and save (said once for each "
                     "address)");
            break;
        case IgnoredOriginLine::kNoMoreNamed:
            logEvent("WSJT-X listener ignores datagrams from many other PCs; further addresses are "
                     "not named");
            break;
        case IgnoredOriginLine::kNone:
            break;
    }
    return true;
}

// One datagram: decoded, its fields stored, the line and the log told what is new. True when
// the station status changed.
bool takeDatagram(ReceiveLoop& loop, int size, const sockaddr_in& from) {
    if (!decodeWsjtxMessage(loop.buffer.data(), static_cast<size_t>(size), loop.message)) {
        if (shouldLogDatagram(loop.unreadLog, static_cast<int64_t>(GetTickCount64()))) {
            logEvent("WSJT-X listener ignored a datagram that is no WSJT-X message, " +
                     std::to_string(size) + " bytes from " + senderText(from) +
                     " (first after start or a quiet minute)");
        }
        return false;
    }
    const WsjtxLine before = loop.run.shown;
    WsjtxNews news;
    const WsjtxLine after = wsjtxLineAfter(before, loop.message, loop.senders, news);
    logNews(loop, before, after, news, from);
    loop.run.show(after);
    return storeWsjtxUpdate(*loop.run.ctx.status, wsjtxUpdateFor(loop.message), loop.scratch);
}

enum class BatchEnd { kDrained, kFull, kFailed };

// Takes what is queued, up to one batch, every message in order; one notice for the batch
// tells the window and the Poster, which read the final state.
BatchEnd receiveBatch(ReceiveLoop& loop) {
    const WsjtxReceiverContext& ctx = loop.run.ctx;
    bool applied = false;
    BatchEnd end = BatchEnd::kFull;
    for (int taken = 0; taken < kMaxBatchDatagrams; ++taken) {
        sockaddr_in from = {};
        int fromLength = sizeof from;
        const int size = recvfrom(loop.sock, loop.buffer.data(), static_cast<int>(loop.buffer.size()),
                                  0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size == SOCKET_ERROR) {
            loop.error = WSAGetLastError();
            if (loop.error == WSAEWOULDBLOCK) {
                end = BatchEnd::kDrained;
                break;
            }
            if (isTransientReceiveError(loop.error)) continue;
            end = BatchEnd::kFailed;
            break;
        }
        if (size == 0) continue;
        if (ctx.testModeOn && ctx.testModeOn->load()) continue;
        if (ignoredAsOtherPc(loop, from)) continue;
        applied = takeDatagram(loop, size, from) || applied;
    }
    if (applied) notifyStatusChanged(*ctx.status);
    return end;
}

// A group's interfaces are also looked at this often, for a change the IP Helper did not tell
// (some systems never call back).
constexpr int64_t kAddressCheckMilliseconds = 30'000;

// After a change of the PC's addresses, or when it is time to look: a group is joined on the
// interfaces new to it, and the list of this PC's own addresses follows.
void followAddresses(ReceiveLoop& loop, AddressWatch& addresses, int64_t& nextCheck) {
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    const bool told = addresses.changed.exchange(false);
    if (!told && now < nextCheck) return;
    nextCheck = now + kAddressCheckMilliseconds;
    const std::vector<InterfaceAddress> targets = groupTargets();
    std::vector<uint32_t> present;
    for (const InterfaceAddress& target : targets) present.push_back(target.hostOrder);
    if (present == loop.membership.own) return;
    std::string failure;
    if (!joinEverywhere(loop.sock, loop.membership, targets, failure)) logEvent("WSJT-X listener " + failure);
}

// Receives until the stop or a failed socket; false after a failure (loop.error says why). The
// wait ends for a datagram, for the end of a sender's minute in the log, or, for a group, for a
// change of the PC's addresses or the next look at them.
bool receiveUntilStopped(ReceiveLoop& loop, const SocketWake& wake, AddressWatch& addresses) {
    const WorkerSignal& worker = *loop.run.ctx.signal;
    const bool group = isMulticastGroup(loop.membership.group);
    int64_t nextAddressCheck = static_cast<int64_t>(GetTickCount64()) + kAddressCheckMilliseconds;
    for (;;) {
        if (group) followAddresses(loop, addresses, nextAddressCheck);
        const BatchEnd end = receiveBatch(loop);
        DWORD untilCount = logSenderCounts(loop);
        if (group) {
            const int64_t untilCheck =
                std::max<int64_t>(nextAddressCheck - static_cast<int64_t>(GetTickCount64()), 0);
            untilCount = std::min<DWORD>(untilCount, static_cast<DWORD>(untilCheck));
        }
        if (end == BatchEnd::kFailed) return false;
        if (end == BatchEnd::kFull) {
            if (!worker.running.load()) return true;
            continue;
        }
        switch (waitForStopOr(worker, wake.event, untilCount)) {
            case WorkerWake::kEvent:
            case WorkerWake::kTimedOut:
                continue;
            case WorkerWake::kFailed:
                loop.error = static_cast<int>(GetLastError());
                return false;
            case WorkerWake::kStop:
                return true;
        }
    }
}

std::wstring whereText(const WsjtxReceiverSettings& settings) {
    std::wstring address = listenAddressText(settings.address);
    uint32_t parsed = 0;
    const bool group = parseListenAddress(address, parsed) && isMulticastGroup(parsed);
    return wsjtxDetail((group ? L"group " : L"") + address + L":" + std::to_wstring(settings.port));
}

}  // namespace

void wsjtxReceiverThread(WsjtxReceiverContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    ListenerRun run{ctx, WsjtxLine{WsjtxState::kStopped, std::wstring()}};
    const std::string where = wideToUtf8(whereText(ctx.settings));
    // Made before the socket and so closed after it: the socket's arrivals set it.
    const SocketWake wake;
    StartFailure failure;
    GroupMembership membership;
    OwnedSocket owned{openListenSocket(ctx, wake, membership, failure)};
    if (owned.sock == INVALID_SOCKET) {
        logEvent("WSJT-X listener on " + where + " not started: " + failure.what +
                 (failure.why.empty() ? std::string() : ", " + failure.why));
        worker.running.store(false);
        run.showError(failure.what);
        return;
    }
    run.show(WsjtxLine{WsjtxState::kListening, whereText(ctx.settings)});
    logEvent("WSJT-X listener listening on " + where);

    ReceiveLoop loop(run, owned.sock, membership);
    const bool group = isMulticastGroup(membership.group);
    loop.onlyOwn = group && !ctx.settings.otherPcs;
    // Made after the socket's event and so cancelled before it goes; a change joins the group
    // again on interfaces new to it.
    AddressWatch addresses;
    if (group) watchAddresses(addresses, wake.event);
    const bool failed = !receiveUntilStopped(loop, wake, addresses);
    owned.close();
    if (failed) {
        const std::string why = describeSystemError(static_cast<unsigned long>(loop.error));
        worker.running.store(false);  // ended by itself: a later start may begin afresh
        run.showError("receive failed");
        logEvent("WSJT-X listener stopped: receive failed, " + why);
        return;
    }
    run.show(WsjtxLine{WsjtxState::kStopped, std::wstring()});
    logEvent("WSJT-X listener stopped");
}
