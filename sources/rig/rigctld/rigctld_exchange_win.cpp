#include "sources/rig/rigctld/rigctld_exchange_win.h"

#include <string>

namespace {

// The command as the log shows it: without its line break.
std::string shown(std::string_view command) {
    if (!command.empty() && command.back() == '\n') command.remove_suffix(1);
    return "\"" + std::string(command) + "\"";
}

// A value, or a failed exchange for an "RPRT" line where the value was due.
bool valueOf(const RigChannel& channel, std::string_view command, RigctldReader read,
             RigctldReply& reply, std::string& why) {
    const RigctldExchange outcome = rigctldExchange(channel, command, read, reply, why);
    if (outcome == RigctldExchange::kNoReply) why = "no reply to " + why;
    if (outcome != RigctldExchange::kWhole) return false;
    if (reply.kind == RigctldReplyKind::kValue) return true;
    why = "rigctld answered " + shown(command) + " with RPRT " + std::to_string(reply.errorCode);
    return false;
}

bool setUp(RigLink& link, RigSession& session, RigSetUpEnd& end, std::string& why) {
    RigctldReply caps;
    const RigctldExchange outcome =
        rigctldExchange(link.channel, kRigctldCapsCommand, readRigctldCaps, caps, why);
    if (outcome != RigctldExchange::kWhole) {
        end = outcome == RigctldExchange::kNoReply ? RigSetUpEnd::kNoAnswer : RigSetUpEnd::kFailed;
        return false;
    }
    // A program that speaks rigctld's protocol without the dump answers it with an error: the
    // radio then stays unnamed.
    session.radio = caps.kind == RigctldReplyKind::kValue ? caps.modelName : std::wstring();
    end = RigSetUpEnd::kFailed;
    return true;
}

bool poll(RigLink& link, const RigSession&, RigReading& reading, std::string& why) {
    RigctldReply frequency;
    RigctldReply mode;
    if (!valueOf(link.channel, kRigctldFrequencyCommand, readRigctldFrequency, frequency, why))
        return false;
    if (!valueOf(link.channel, kRigctldModeCommand, readRigctldMode, mode, why)) return false;
    reading.hertz = frequency.hertz;
    reading.mode = mode.mode;
    return true;
}

}  // namespace

RigctldExchange rigctldExchange(const RigChannel& channel, std::string_view command,
                                RigctldReader read, RigctldReply& reply, std::string& why,
                                DWORD replyMs) {
    const ULONGLONG deadline = GetTickCount64() + replyMs;
    int error = 0;
    if (!sendRigBytes(channel, command, deadline, error)) {
        why = shown(command) + rigSocketErrorText(error);
        return RigctldExchange::kNoReply;
    }
    std::string received;
    RigctldScan scan;
    char chunk[4096];
    for (;;) {
        const int n = receiveRigBytes(channel, chunk, sizeof chunk, deadline, error);
        if (n <= 0) {
            const std::string detail =
                n == 0 ? std::string(" (the connection was closed)") : rigSocketErrorText(error);
            if (received.empty()) {
                why = shown(command) + detail;
                return RigctldExchange::kNoReply;
            }
            why = "no whole reply to " + shown(command) + detail;
            return RigctldExchange::kBadReply;
        }
        received.append(chunk, static_cast<size_t>(n));
        // The readers refuse a reply past their byte bounds, so this never grows without end;
        // each chunk is read on from where the last one left off.
        reply = read(received, scan);
        if (reply.kind == RigctldReplyKind::kIncomplete) continue;
        if (reply.kind == RigctldReplyKind::kMalformed) {
            why = "unreadable reply to " + shown(command);
            return RigctldExchange::kBadReply;
        }
        // Anything after it answers nothing that was asked: the connection is out of step.
        if (reply.length != received.size()) {
            why = "more than one reply to " + shown(command);
            return RigctldExchange::kBadReply;
        }
        return RigctldExchange::kWhole;
    }
}

const RigSteps kRigctldSteps = {setUp, poll, nullptr};
