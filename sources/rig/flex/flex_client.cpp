/*
 * Turns received bytes into changes of a FlexClient and builds the command lines to send. feedFlex
 * cuts the bytes into lines, reads each one and applies it to the greeting flags, the awaited
 * replies or the slices. All commands draw their numbers from one counter, which is how takeReply
 * tells a ping's reply from a set-up command's. flexSetUpCommands has to run before flexUnanswered
 * can return null, since a command without a number matches no reply.
 */
#include "sources/rig/flex/flex_client.h"

#include "sources/rig/flex/flex_message.h"

namespace {

std::string commandLine(FlexClient& client, const char* command, uint32_t& sequence) {
    // The number goes straight into the caller's field, where takeReply later looks for it. With
    // nextSequence at 5, "ping" becomes "C5|ping" and 6 is next. The wrap keeps numbers within the
    // nine digits readDecimal accepts.
    sequence = client.nextSequence;
    // Never 0, which stands for "none"; the connection would have to last centuries to wrap.
    client.nextSequence = client.nextSequence >= 999999999u ? 1 : client.nextSequence + 1;
    return "C" + std::to_string(sequence) + "|" + command + "\n";
}

void takeReply(FlexClient& client, const FlexMessage& reply, FlexFeed& feed) {
    // Without the test for 0, a reply numbered 0 would pass for a ping's answer while none is
    // awaited.
    if (client.ping != 0 && reply.sequence == client.ping) {
        client.ping = 0;
        feed.pingAnswered = true;
        return;
    }
    for (FlexSetUpCommand& command : client.setUp) {
        if (command.sequence == 0 || command.sequence != reply.sequence || command.answered)
            continue;
        command.answered = true;
        // A refused command still counts as answered, so the caller has to look at refused as well
        // as flexUnanswered. Only the first refusal in a feed is kept in why.
        if (command.role == FlexSetUpRole::kSubscription && reply.code != 0 && !feed.refused) {
            feed.refused = true;
            feed.why = "the radio refused \"" + std::string(command.command) + "\" (error " +
                       flexCodeText(reply.code) + ")";
        }
        if (command.role == FlexSetUpRole::kInfo && reply.code == 0)
            client.radio = flexInfoModel(reply.text);
        return;
    }
}

}  // namespace

FlexFeed feedFlex(FlexClient& client, std::string_view bytes) {
    FlexFeed feed;
    appendFlexBytes(client.lines, bytes);
    std::string line;
    for (;;) {
        const FlexLine taken = takeFlexLine(client.lines, line);
        if (taken == FlexLine::kWaiting) break;
        // takeFlexLine does not move past a line that is too long, so going on would return the
        // same result forever.
        if (taken == FlexLine::kTooLong) {
            feed.failed = true;
            feed.why = "a line longer than " + std::to_string(kFlexMaxLine) + " bytes";
            break;
        }
        // A reply's text points into line, so the message must be used up before the next turn
        // overwrites it.
        const FlexMessage message = readFlexLine(line);
        switch (message.kind) {
            case FlexMessageKind::kVersion:
                client.version = true;
                break;
            case FlexMessageKind::kHandle:
                client.handle = true;
                break;
            case FlexMessageKind::kReply:
                takeReply(client, message, feed);
                break;
            case FlexMessageKind::kSlice:
                applyFlexSliceStatus(client.slices, message.slice);
                break;
            case FlexMessageKind::kOther:
                break;
        }
    }
    return feed;
}

bool flexGreeted(const FlexClient& client) { return client.version && client.handle; }

std::string flexSetUpCommands(FlexClient& client) {
    std::string lines;
    for (FlexSetUpCommand& command : client.setUp) {
        lines += commandLine(client, command.command, command.sequence);
        command.answered = false;
    }
    return lines;
}

const char* flexUnanswered(const FlexClient& client) {
    for (const FlexSetUpCommand& command : client.setUp) {
        if (!command.answered) return command.command;
    }
    return nullptr;
}

std::string flexPingCommand(FlexClient& client) {
    // This replaces the awaited number, so a reply to an earlier ping would no longer match; the
    // caller checks that ping is 0 first.
    return commandLine(client, "ping", client.ping);
}
