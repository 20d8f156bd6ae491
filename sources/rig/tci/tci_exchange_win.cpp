#include "sources/rig/tci/tci_exchange_win.h"

#include <string>

#include "sources/rig/tci/tci_client.h"
#include "sources/rig/tci/tci_liveness.h"
#include "sources/rig/tci/tci_websocket_win.h"

namespace {

std::wstring dottedAddress(const sockaddr_in& address) {
    const unsigned long a = ntohl(address.sin_addr.s_addr);
    return std::to_wstring((a >> 24) & 0xFF) + L"." + std::to_wstring((a >> 16) & 0xFF) + L"." +
           std::to_wstring((a >> 8) & 0xFF) + L"." + std::to_wstring(a & 0xFF);
}

RigReading rigReadingOf(const TciReading& reading) {
    RigReading rig;
    rig.hertz = reading.hertz;
    rig.mode = reading.mode;
    return rig;
}

struct Connection {
    TciWebSocket socket;
    ~Connection() { closeTciWebSocket(socket); }
};

// What one connection keeps between the events of its WebSocket.
struct Following {
    TciClient client;
    TciLiveness liveness;  // from "ready;" on
    ULONGLONG readyBy = 0;
    ULONGLONG lastWrite = 0;
    TciReading last;
};

// The connection and its upgrade; false when it ends there, with end and why (a stop sets
// neither).
bool open(RigLink& link, TciWebSocket& socket, RigSetUpEnd& end, std::string& why) {
    bool reached = false;
    const TciWait opened =
        openTciWebSocket(socket, link.channel.stop, dottedAddress(link.address), link.port,
                         GetTickCount64() + kRigReplyMilliseconds, reached, why);
    if (opened == TciWait::kDone || opened == TciWait::kStopped) return opened == TciWait::kDone;
    if (opened == TciWait::kTimedOut)
        why = reached ? "to the WebSocket upgrade within " +
                            std::to_string(kRigReplyMilliseconds / 1000) + " s"
                      : "no connection within " + std::to_string(kRigReplyMilliseconds / 1000) +
                            " s";
    end = !reached ? RigSetUpEnd::kNotReachable
          : opened == TciWait::kTimedOut ? RigSetUpEnd::kNoAnswer
                                         : RigSetUpEnd::kFailed;
    return false;
}

// The state has all come: the follower hears of the connection and what it shows, and the
// server is asked for its signal readings.
bool beginFollowing(TciWebSocket& socket, const RigFollower& follower, Following& f,
                    ULONGLONG now, std::string& why) {
    RigSession session;
    session.radio = f.client.radio;
    follower.connected(session);
    follower.answered();
    f.last = tciReadingOf(f.client);
    follower.changed(rigReadingOf(f.last));
    f.lastWrite = now;
    noteTciFrame(f.liveness, now);
    return startTciSend(socket, kTciSensorsRequest, why);
}

// One piece of a frame; false when the connection cannot go on.
bool take(TciWebSocket& socket, const RigFollower& follower, Following& f, const TciPiece& piece,
          std::string& why) {
    const ULONGLONG now = GetTickCount64();
    // Any frame shows the server is there, an answer to a query as much as a change.
    noteTciFrame(f.liveness, now);
    if (piece.frame == TciFrame::kBinary) return true;
    const TciFeed feed = feedTci(f.client, piece.text, piece.frameEnds);
    if (feed.failed) {
        why = feed.why;
        return false;
    }
    if (feed.readyNow) return beginFollowing(socket, follower, f, now, why);
    if (!f.client.ready) return true;
    const TciReading reading = tciReadingOf(f.client);
    // Each change at once; while frames come, the same state again now and then, as a poll
    // would write it.
    if (feed.changed || reading.hertz != f.last.hertz || reading.mode != f.last.mode ||
        now - f.lastWrite >= kTciRefreshMilliseconds) {
        f.last = reading;
        f.lastWrite = now;
        follower.changed(rigReadingOf(f.last));
    }
    return true;
}

// The deadline came without a frame: before "ready;" the set-up has failed; after it, the
// server is asked whether it is there, or is lost. False when the connection ends.
bool onQuiet(TciWebSocket& socket, const RigLink& link, Following& f, std::string& why) {
    const ULONGLONG now = GetTickCount64();
    if (!f.client.ready) {
        why = "no \"ready;\" within " + std::to_string(kTciReadyMilliseconds / 1000) + " s";
        return false;
    }
    switch (tciLivenessStep(f.liveness, now)) {
        case TciLivenessStep::kLost:
            why = "no frame within " + std::to_string(kTciLostAfterMilliseconds / 1000) + " s";
            return false;
        case TciLivenessStep::kQuery:
            noteTciQuery(f.liveness, now);
            // A send still outstanding is not doubled: its server is quiet anyway.
            return socket.sending || startTciSend(socket, tciVfoQuery(link.receiver), why);
        case TciLivenessStep::kWait:
            break;
    }
    return true;
}

// What the next event of the WebSocket brings; false with why when the connection ends, and
// on a stop with stopped set.
bool next(TciWebSocket& socket, const RigLink& link, const RigFollower& follower, Following& f,
          bool& stopped, std::string& why) {
    const ULONGLONG deadline = f.client.ready ? tciLivenessDue(f.liveness) : f.readyBy;
    // A wait finds an event already set before it looks at the time: a server that never stops
    // sending would otherwise never meet its deadline.
    if (GetTickCount64() >= deadline) return onQuiet(socket, link, f, why);
    switch (awaitTciWebSocket(socket, deadline, why)) {
        case TciEvent::kStopped:
            stopped = true;
            return false;
        case TciEvent::kTimedOut:
            return onQuiet(socket, link, f, why);
        case TciEvent::kSent:
            return takeTciSend(socket, why) == TciWait::kDone;
        case TciEvent::kReceived: {
            TciPiece piece;
            const TciWait got = takeTciReceive(socket, piece, why);
            if (got == TciWait::kClosed) why = "the connection was closed";
            return got == TciWait::kDone && take(socket, follower, f, piece, why) &&
                   startTciReceive(socket, why);
        }
        case TciEvent::kFailed:
            break;
    }
    return false;
}

void follow(RigLink& link, const RigFollower& follower, RigSetUpEnd& end, std::string& why) {
    Connection connection;
    TciWebSocket& socket = connection.socket;
    if (!open(link, socket, end, why)) return;
    Following f;
    f.client.receiver = link.receiver;
    f.readyBy = GetTickCount64() + kTciReadyMilliseconds;
    bool stopped = false;
    if (startTciReceive(socket, why)) {
        while (next(socket, link, follower, f, stopped, why)) {
        }
    }
    if (stopped || f.client.ready) return;
    end = RigSetUpEnd::kFailed;
    if (why.rfind("no \"ready;\"", 0) != 0) why = "before \"ready;\": " + why;
}

}  // namespace

const RigSteps kTciSteps = {nullptr, nullptr, nullptr, follow, RigReach::kAddress};
