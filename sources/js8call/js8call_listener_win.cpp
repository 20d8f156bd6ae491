#include "sources/js8call/js8call_listener_win.h"

#include <winsock2.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_text_win.h"
#include "base/owned_socket_win.h"
#include "base/text_convert.h"
#include "settings/listen_address.h"
#include "sources/js8call/js8_line.h"
#include "sources/js8call/js8_message.h"
#include "sources/js8call/js8_update.h"
#include "sources/udp_listener_win.h"
#include "sources/udp_origin_win.h"
#include "system/log_rules.h"
#include "system/log_win.h"

namespace {

// What one run of the listener reports with.
struct ListenerRun {
    const Js8callListenerContext& ctx;
    Js8Line shown;

    // Keeps the line for the window and tells it; nothing is posted when the line is the same,
    // so a status every second costs the window nothing.
    void show(const Js8Line& line) {
        if (line == shown) return;
        shown = line;
        reportSourceState(ctx.state, static_cast<int>(line.state), line.detail);
    }
    void showError(const std::string& why) {
        show(Js8Line{Js8State::kError, js8Detail(utf8ToWide(why))});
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
    Js8Message message;
    StationRecord scratch;
    // The log hears of the first message of a run, and of a program or version a PING names
    // that it has not heard of: at once for the first, then at most once a minute, so that a
    // sender that alternates versions cannot fill it.
    bool heardAny = false;
    std::wstring versionLogged;
    int64_t versionLine = 0;
    // Anyone may send anything to the port: one line for the first datagram that is no
    // message, and again only after a quiet minute.
    DatagramLogGate unreadLog;
};

void logNews(ReceiveLoop& loop, const Js8Line& line, const sockaddr_in& from) {
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    const bool ping = loop.message.type == Js8Type::kPing;
    if (!loop.heardAny) {
        loop.heardAny = true;
        logEvent("JS8Call listener heard " + wideToUtf8(line.detail) + " from " + senderText(from));
    } else if (ping && line.detail != loop.versionLogged &&
               (loop.versionLogged.empty() || now - loop.versionLine >= kLogQuietMilliseconds)) {
        logEvent("JS8Call listener: " + wideToUtf8(line.detail) + " from " + senderText(from));
    } else {
        return;
    }
    if (ping) {
        loop.versionLogged = line.detail;
        loop.versionLine = now;
    }
}

// One datagram: read, its fields stored, the line and the log told what is new. True when the
// station status changed. A group's datagram from another PC is refused unless those are
// taken; every other one is forwarded first as it came, whatever it holds and in test mode too
// (the programs it goes to want it whether or not Vantrel shows it); dropped while the demo
// source runs.
bool takeDatagram(ReceiveLoop& loop, const UdpDatagram& datagram) {
    const Js8callListenerContext& ctx = loop.run.ctx;
    if (refusedAsOtherPc(loop.origins, loop.membership, datagram.from)) return false;
    forwardUdpDatagram(loop.forward, datagram.bytes, datagram.size, datagram.from);
    if (ctx.demoSourceOn && ctx.demoSourceOn->load()) return false;
    const size_t size = static_cast<size_t>(datagram.size);
    if (!readJs8Message(std::string_view(datagram.bytes, size), loop.message)) {
        if (shouldLogDatagram(loop.unreadLog, static_cast<int64_t>(GetTickCount64()))) {
            logEvent("JS8Call listener ignored a datagram that is no JS8Call message, " +
                     std::to_string(size) + " bytes from " + senderText(datagram.from) +
                     " (first after start or a quiet minute)");
        }
        return false;
    }
    const Js8Line after = js8LineAfter(loop.run.shown, loop.message);
    logNews(loop, after, datagram.from);
    loop.run.show(after);
    return storeJs8Update(*ctx.status, js8UpdateFor(loop.message), loop.scratch);
}

std::wstring whereText(const Js8callListenerSettings& settings) {
    const std::wstring address = listenAddressText(settings.address);
    uint32_t parsed = 0;
    const bool group = parseListenAddress(address, parsed) && isMulticastGroup(parsed);
    return js8Detail((group ? L"group " : L"") + address + L":" + std::to_wstring(settings.port));
}

}  // namespace

void js8callListenerThread(Js8callListenerContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    ListenerRun run{ctx, Js8Line{Js8State::kStopped, std::wstring()}};
    const std::string where = wideToUtf8(whereText(ctx.settings));
    // Made before the socket and so closed after it: the socket's arrivals set it.
    const SocketWake wake;
    UdpStartFailure failure;
    GroupMembership membership;
    OwnedSocket owned{openAddressOrGroupSocket("JS8Call listener", ctx.settings.address,
                                               ctx.settings.port, worker, wake, membership,
                                               failure)};
    if (!owned.valid()) {
        logEvent("JS8Call listener on " + where + " not started: " + failure.what +
                 (failure.why.empty() ? std::string() : ", " + failure.why));
        worker.running.store(false);
        run.showError(failure.what);
        return;
    }
    run.show(Js8Line{Js8State::kListening, whereText(ctx.settings)});
    logEvent("JS8Call listener listening on " + where);
    // Stopped before the socket closes.
    UdpForwarder forwarder;
    startUdpForwarder(forwarder, membership.who, ctx.settings.forward,
                      ForwardListener{membership.group, ctx.settings.port, {}, ctx.settings.others},
                      ctx.forwardOrigins);

    ReceiveLoop loop(run, membership, forwarder);
    const bool group = isMulticastGroup(membership.group);
    loop.origins = originRuleFor("JS8Call", group, ctx.settings.otherPcs);
    // Made after the socket's event and so cancelled before it goes; a change joins the group
    // again on interfaces new to it.
    AddressWatch addresses;
    if (group) watchAddresses(addresses, wake.event, membership.who);
    int64_t nextAddressCheck = static_cast<int64_t>(GetTickCount64()) + kAddressCheckMilliseconds;
    UdpDrain drain(owned.sock, worker, wake.event, *ctx.status);
    drain.forward = &forwarder;
    // The wait ends for a datagram or, for a group, for a change of the PC's addresses or the
    // next look at them.
    const bool failed = !receiveUdpUntilStopped(
        drain, [&loop](const UdpDatagram& datagram) { return takeDatagram(loop, datagram); },
        [&] {
            return group ? followAddresses(owned.sock, membership, addresses, nextAddressCheck)
                         : INFINITE;
        });
    stopUdpForwarder(forwarder);
    owned.close();
    if (failed) {
        const std::string why = describeSystemError(static_cast<unsigned long>(drain.error));
        worker.running.store(false);  // ended by itself: a later start may begin afresh
        run.showError("receive failed");
        logEvent("JS8Call listener stopped: receive failed, " + why);
        return;
    }
    run.show(Js8Line{Js8State::kStopped, std::wstring()});
    logEvent("JS8Call listener stopped");
}
