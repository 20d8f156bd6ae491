#include "sources/rig/flex/flex_exchange_win.h"

#include <string>

#include "sources/rig/flex/flex_client.h"

namespace {

enum class Received { kBytes, kTimedOut, kClosed, kFailed };

// What is queued, waiting for it until the deadline (a GetTickCount64 value), fed to the client.
// kFailed with the socket error (WSAEINTR for a stop).
Received receiveInto(RigLink& link, FlexClient& client, ULONGLONG deadline, FlexFeed& feed,
                     int& error) {
    char chunk[4096];
    error = 0;
    const int n = receiveRigBytes(link.channel, chunk, sizeof chunk, deadline, error);
    if (n == 0) return Received::kClosed;
    if (n < 0) return error == WSAETIMEDOUT ? Received::kTimedOut : Received::kFailed;
    feed = feedFlex(client, std::string_view(chunk, static_cast<size_t>(n)));
    return Received::kBytes;
}

// Why no bytes came, as the end of a log line.
std::string detailOf(Received received, int error) {
    return received == Received::kClosed ? std::string(" (the connection was closed)")
                                         : rigSocketErrorText(error);
}

RigReading rigReadingOf(const FlexReading& reading) {
    RigReading rig;
    rig.hertz = reading.hertz;
    rig.mode = reading.mode;
    return rig;
}

// "V<version>" and "H<handle>", which the radio sends on its own as the connection opens.
bool greeting(RigLink& link, FlexClient& client, RigSetUpEnd& end, std::string& why) {
    const ULONGLONG deadline = GetTickCount64() + kRigReplyMilliseconds;
    bool anything = false;
    while (!flexGreeted(client)) {
        FlexFeed feed;
        int error = 0;
        const Received received = receiveInto(link, client, deadline, feed, error);
        if (received != Received::kBytes) {
            end = anything ? RigSetUpEnd::kFailed : RigSetUpEnd::kNoAnswer;
            why = std::string(anything ? "no version and handle from the radio"
                                       : "with its version and handle") +
                  detailOf(received, error);
            return false;
        }
        anything = true;
        if (feed.failed) {
            end = RigSetUpEnd::kFailed;
            why = feed.why;
            return false;
        }
    }
    return true;
}

// The subscriptions, the radio's properties and the keepalive, and every reply to them.
bool setUp(RigLink& link, FlexClient& client, RigSetUpEnd& end, std::string& why) {
    end = RigSetUpEnd::kFailed;
    int error = 0;
    const ULONGLONG deadline = GetTickCount64() + kRigReplyMilliseconds;
    if (!sendRigBytes(link.channel, flexSetUpCommands(client), deadline, error)) {
        why = "the set-up's commands could not be sent" + rigSocketErrorText(error);
        return false;
    }
    while (const char* waiting = flexUnanswered(client)) {
        FlexFeed feed;
        int error = 0;
        const Received received = receiveInto(link, client, deadline, feed, error);
        if (received != Received::kBytes) {
            why = "no reply to \"" + std::string(waiting) + "\"" + detailOf(received, error);
            return false;
        }
        if (feed.failed || feed.refused) {
            if (feed.refused) end = RigSetUpEnd::kRefused;
            why = feed.why;
            return false;
        }
    }
    return true;
}

void follow(RigLink& link, const RigFollower& follower, RigSetUpEnd& end, std::string& why) {
    FlexClient client;
    if (!greeting(link, client, end, why)) return;
    if (!setUp(link, client, end, why)) return;

    RigSession session;
    session.radio = client.radio;
    follower.connected(session);
    FlexReading last = flexReadingOf(client.slices);
    follower.changed(rigReadingOf(last));

    // The first ping goes at once: its reply is the first sign, after the set-up, that the
    // connection works.
    ULONGLONG nextPing = GetTickCount64();
    for (;;) {
        if (GetTickCount64() >= nextPing) {
            if (client.ping != 0) {
                why = "no reply to \"ping\" within " +
                      std::to_string(kFlexPingMilliseconds / 1000) + " s";
                return;
            }
            int error = 0;
            if (!sendRigBytes(link.channel, flexPingCommand(client),
                              GetTickCount64() + kFlexPingMilliseconds, error)) {
                why = "\"ping\" could not be sent" + rigSocketErrorText(error);
                return;
            }
            nextPing = GetTickCount64() + kFlexPingMilliseconds;
        }
        FlexFeed feed;
        int error = 0;
        const Received received = receiveInto(link, client, nextPing, feed, error);
        if (received == Received::kTimedOut) continue;
        if (received == Received::kClosed) {
            why = "the connection was closed";
            return;
        }
        if (received == Received::kFailed) {
            why = "the connection failed" + rigSocketErrorText(error);
            return;
        }
        if (feed.failed) {
            why = feed.why;
            return;
        }
        if (feed.pingAnswered) follower.answered();
        // Each change at once; the reply to a ping writes it again, as a poll would.
        const FlexReading now = flexReadingOf(client.slices);
        if (now != last || feed.pingAnswered) {
            last = now;
            follower.changed(rigReadingOf(last));
        }
    }
}

}  // namespace

const RigSteps kFlexSteps = {nullptr, nullptr, nullptr, follow};
