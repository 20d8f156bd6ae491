#include "sources/rig/tci/tci_exchange_win.h"

#include <climits>
#include <string>

#include "sources/rig/tci/tci_client.h"
#include "sources/rig/tci/tci_websocket_win.h"

namespace {

// Audio and IQ streams come in binary frames of any size; a client that did not ask for them
// drops them through this buffer, which is also the most one receive takes of a text frame.
constexpr DWORD kScratchBytes = 16384;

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

// Why a wait that did not bring a frame ended, for the log; empty for a stop.
std::string endOf(TciWait waited, const std::string& why, DWORD silence) {
    switch (waited) {
        case TciWait::kClosed:
            return "the connection was closed";
        case TciWait::kTimedOut:
            return "no frame within " + std::to_string(silence / 1000) + " s";
        case TciWait::kFailed:
            return why;
        default:
            return std::string();
    }
}

struct Connection {
    TciWebSocket socket;
    ~Connection() { closeTciWebSocket(socket); }
};

void follow(RigLink& link, const RigFollower& follower, RigSetUpEnd& end, std::string& why) {
    Connection connection;
    TciWebSocket& socket = connection.socket;
    bool reached = false;
    const TciWait opened =
        openTciWebSocket(socket, link.channel.stop, dottedAddress(link.address), link.port,
                         GetTickCount64() + kRigReplyMilliseconds, reached, why);
    if (opened == TciWait::kStopped) return;
    if (opened != TciWait::kDone) {
        if (opened == TciWait::kTimedOut)
            why = reached ? "to the WebSocket upgrade within " +
                                std::to_string(kRigReplyMilliseconds / 1000) + " s"
                          : "no connection within " +
                                std::to_string(kRigReplyMilliseconds / 1000) + " s";
        end = !reached ? RigSetUpEnd::kNotReachable
              : opened == TciWait::kTimedOut ? RigSetUpEnd::kNoAnswer
                                             : RigSetUpEnd::kFailed;
        return;
    }

    TciClient client;
    client.receiver = link.receiver;
    char scratch[kScratchBytes];
    ULONGLONG deadline = GetTickCount64() + kTciReadyMilliseconds;
    ULONGLONG lastWrite = 0;
    TciReading last;
    for (;;) {
        DWORD received = 0;
        TciFrame frame = TciFrame::kBinary;
        bool frameEnds = false;
        std::string failure;
        const TciWait waited = receiveTciWebSocket(socket, scratch, sizeof scratch, deadline,
                                                   received, frame, frameEnds, failure);
        if (waited == TciWait::kStopped) return;
        if (waited != TciWait::kDone) {
            if (!client.ready) {
                end = RigSetUpEnd::kFailed;
                why = waited == TciWait::kTimedOut
                          ? "no \"ready;\" within " + std::to_string(kTciReadyMilliseconds / 1000) + " s"
                          : "before \"ready;\": " + endOf(waited, failure, 0);
                return;
            }
            why = endOf(waited, failure, kTciSilenceMilliseconds);
            return;
        }
        const ULONGLONG now = GetTickCount64();
        if (client.ready && client.sensed) deadline = now + kTciSilenceMilliseconds;
        if (frame == TciFrame::kBinary) continue;

        const TciFeed feed = feedTci(client, std::string_view(scratch, received), frameEnds);
        if (feed.failed) {
            end = RigSetUpEnd::kFailed;
            why = feed.why;
            return;
        }
        if (feed.readyNow) {
            RigSession session;
            session.radio = client.radio;
            follower.connected(session);
            follower.answered();
            last = tciReadingOf(client);
            follower.changed(rigReadingOf(last));
            lastWrite = now;
            deadline = client.sensed ? now + kTciSilenceMilliseconds : ULLONG_MAX;
            std::string failed;
            const TciWait sent = sendTciWebSocket(socket, kTciSensorsRequest,
                                                  now + kRigReplyMilliseconds, failed);
            if (sent == TciWait::kStopped) return;
            if (sent != TciWait::kDone) {
                why = sent == TciWait::kTimedOut ? "\"" + std::string(kTciSensorsRequest) +
                                                       "\" could not be sent in time"
                                                 : failed;
                return;
            }
            continue;
        }
        if (!client.ready) continue;
        if (client.sensed) deadline = now + kTciSilenceMilliseconds;
        const TciReading reading = tciReadingOf(client);
        // Each change at once; while frames come, the same state again now and then, as a poll
        // would write it.
        if (feed.changed || reading.hertz != last.hertz || reading.mode != last.mode ||
            now - lastWrite >= kTciRefreshMilliseconds) {
            last = reading;
            lastWrite = now;
            follower.changed(rigReadingOf(last));
        }
    }
}

}  // namespace

const RigSteps kTciSteps = {nullptr, nullptr, nullptr, follow, RigReach::kAddress};
