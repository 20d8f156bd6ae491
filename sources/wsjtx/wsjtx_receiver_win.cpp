#include "sources/wsjtx/wsjtx_receiver_win.h"

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error_text_win.h"
#include "base/owned_socket_win.h"
#include "base/text_convert.h"
#include "settings/listen_address.h"
#include "sources/udp_listener_win.h"
#include "sources/udp_origin_win.h"
#include "sources/wsjtx/wsjtx_log_gate.h"
#include "sources/wsjtx/wsjtx_message.h"
#include "sources/wsjtx/wsjtx_update.h"
#include "system/log_rules.h"
#include "system/log_win.h"
#include "system/window_messages_win.h"

namespace {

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

// What the receive loop keeps from one batch to the next.
struct ReceiveLoop {
    ReceiveLoop(ListenerRun& listener, GroupMembership& groupMembership, UdpForwarder& forwarder)
        : run(listener), membership(groupMembership), forward(forwarder) {}

    ListenerRun& run;
    GroupMembership& membership;
    UdpForwarder& forward;
    // Whose datagrams it takes: a group listener, only this PC's own unless told otherwise.
    OriginRule origins;
    // One line a minute per sender about its Heartbeats, versions and Close.
    WsjtxLogGate senderLog;
    WsjtxMessage message;
    StationRecord scratch;
    WsjtxSenders senders;
    // Anyone may send anything to the port: one line for the first datagram that is no
    // message, and again only after a quiet minute.
    DatagramLogGate unreadLog;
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

// One datagram: decoded, its fields stored, the line and the log told what is new. True when
// the station status changed. A group's datagram from another PC is refused unless those are
// taken; every other one is forwarded as it came, whatever it holds and in test mode too (the
// programs it goes to want it whether or not Vantrel shows it), and then dropped while the demo
// source runs.
bool takeDatagram(ReceiveLoop& loop, const UdpDatagram& datagram) {
    const WsjtxReceiverContext& ctx = loop.run.ctx;
    if (refusedAsOtherPc(loop.origins, loop.membership, datagram.from)) return false;
    forwardUdpDatagram(loop.forward, datagram.bytes, datagram.size, datagram.from);
    if (ctx.demoSourceOn && ctx.demoSourceOn->load()) return false;
    const size_t size = static_cast<size_t>(datagram.size);
    if (!decodeWsjtxMessage(datagram.bytes, size, loop.message)) {
        if (shouldLogDatagram(loop.unreadLog, static_cast<int64_t>(GetTickCount64()))) {
            logEvent("WSJT-X listener ignored a datagram that is no WSJT-X message, " +
                     std::to_string(size) + " bytes from " + senderText(datagram.from) +
                     " (first after start or a quiet minute)");
        }
        return false;
    }
    const WsjtxLine before = loop.run.shown;
    WsjtxNews news;
    const WsjtxLine after = wsjtxLineAfter(before, loop.message, loop.senders, news);
    logNews(loop, before, after, news, datagram.from);
    loop.run.show(after);
    return storeWsjtxUpdate(*ctx.status, wsjtxUpdateFor(loop.message), loop.scratch);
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
    UdpStartFailure failure;
    GroupMembership membership;
    OwnedSocket owned{openAddressOrGroupSocket("WSJT-X listener", ctx.settings.address,
                                               ctx.settings.port, worker, wake, membership,
                                               failure)};
    if (!owned.valid()) {
        logEvent("WSJT-X listener on " + where + " not started: " + failure.what +
                 (failure.why.empty() ? std::string() : ", " + failure.why));
        worker.running.store(false);
        run.showError(failure.what);
        return;
    }
    run.show(WsjtxLine{WsjtxState::kListening, whereText(ctx.settings)});
    logEvent("WSJT-X listener listening on " + where);
    // Stopped before the socket closes.
    UdpForwarder forwarder;
    startUdpForwarder(forwarder, membership.who, ctx.settings.forward,
                      ForwardListener{membership.group, ctx.settings.port, {}, ctx.settings.others},
                      ctx.forwardOrigins);

    ReceiveLoop loop(run, membership, forwarder);
    const bool group = isMulticastGroup(membership.group);
    loop.origins = originRuleFor("WSJT-X", group, ctx.settings.otherPcs);
    // Made after the socket's event and so cancelled before it goes; a change joins the group
    // again on interfaces new to it.
    AddressWatch addresses;
    if (group) watchAddresses(addresses, wake.event, membership.who);
    int64_t nextAddressCheck = static_cast<int64_t>(GetTickCount64()) + kAddressCheckMilliseconds;
    UdpDrain drain(owned.sock, worker, wake.event, *ctx.status);
    drain.forward = &forwarder;
    // The wait ends for a datagram, for the end of a sender's minute in the log, or, for a group,
    // for a change of the PC's addresses or the next look at them.
    const bool failed = !receiveUdpUntilStopped(
        drain, [&loop](const UdpDatagram& datagram) { return takeDatagram(loop, datagram); },
        [&] {
            const DWORD untilCheck =
                group ? followAddresses(owned.sock, membership, addresses, nextAddressCheck) : INFINITE;
            return std::min(logSenderCounts(loop), untilCheck);
        });
    stopUdpForwarder(forwarder);
    owned.close();
    if (failed) {
        const std::string why = describeSystemError(static_cast<unsigned long>(drain.error));
        worker.running.store(false);  // ended by itself: a later start may begin afresh
        run.showError("receive failed");
        logEvent("WSJT-X listener stopped: receive failed, " + why);
        return;
    }
    run.show(WsjtxLine{WsjtxState::kStopped, std::wstring()});
    logEvent("WSJT-X listener stopped");
}
