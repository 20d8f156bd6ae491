#include "sources/rig/flrig/flrig_exchange_win.h"

#include <string>

#include "base/text_convert.h"
#include "base/trim.h"
#include "sources/rig/flrig/flrig_http.h"

namespace {

std::string shown(std::string_view method) { return "\"" + std::string(method) + "\""; }

FlrigCall noAnswer(std::string_view method, const std::string& detail, std::string& why) {
    why = shown(method) + detail;
    return FlrigCall::kNoAnswer;
}

FlrigCall failed(const std::string& text, std::string& why) {
    why = text;
    return FlrigCall::kFailed;
}

// The answer's value where text was due.
bool textOf(const FlrigReply& reply, std::wstring& text) {
    if (reply.type != FlrigValueType::kString) return false;
    text = trimSpace(reply.text);
    return true;
}

// A call whose answer must be a value; anything else is a failed exchange.
bool call(RigLink& link, std::string_view method, FlrigReply& reply, std::string& why) {
    const FlrigCall outcome = flrigCall(link, method, reply, why);
    if (outcome == FlrigCall::kNoAnswer) why = "no reply to " + why;
    return outcome == FlrigCall::kAnswered;
}

bool setUp(RigLink& link, RigSession& session, RigSetUpEnd& end, std::string& why) {
    FlrigReply xcvr;
    const FlrigCall outcome = flrigCall(link, "rig.get_xcvr", xcvr, why);
    if (outcome != FlrigCall::kAnswered) {
        end = outcome == FlrigCall::kNoAnswer ? RigSetUpEnd::kNoAnswer : RigSetUpEnd::kFailed;
        return false;
    }
    end = RigSetUpEnd::kFailed;
    if (!textOf(xcvr, session.radio)) {
        why = "\"rig.get_xcvr\" answered with no text";
        return false;
    }
    return true;
}

bool poll(RigLink& link, const RigSession&, RigReading& reading, std::string& why) {
    FlrigReply vfo;
    FlrigReply mode;
    if (!call(link, "rig.get_vfo", vfo, why)) return false;
    if (!flrigHertz(vfo, reading.hertz)) {
        why = "\"rig.get_vfo\" answered with no frequency";
        return false;
    }
    if (!call(link, "rig.get_mode", mode, why)) return false;
    if (!textOf(mode, reading.mode)) {
        why = "\"rig.get_mode\" answered with no text";
        return false;
    }
    return true;
}

}  // namespace

namespace {

// A connect within what is left of the call's time; the Winsock error on any other outcome.
bool connectAgain(RigLink& link, ULONGLONG deadline, int& error) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = deadline > now ? static_cast<DWORD>(deadline - now) : 0;
    error = 0;
    const RigWait connected = reconnectRigLink(link, left, error);
    link.answered = false;
    if (connected == RigWait::kTimedOut) error = WSAETIMEDOUT;
    if (connected == RigWait::kStopped) error = WSAEINTR;
    return connected == RigWait::kDone;
}

// The server closed or reset the connection (rather than the time running out or a stop).
bool lostConnection(int error) { return error != WSAETIMEDOUT && error != WSAEINTR; }

// The request and its whole response on the link's connection as it is. lost says the call got
// no byte of an answer because the connection was closed or reset under it.
FlrigCall callOnce(RigLink& link, std::string_view method, FlrigReply& reply, std::string& why,
                   ULONGLONG deadline, bool& lost) {
    lost = false;
    int error = 0;
    const std::string body = flrigMethodCall(method);
    if (!sendRigBytes(link.channel, flrigHttpRequest(link.host, link.port, body), deadline, error)) {
        lost = lostConnection(error);
        return noAnswer(method, rigSocketErrorText(error), why);
    }

    std::string received;
    bool closed = false;
    char chunk[4096];
    FlrigHttpResponse response;
    FlrigHttpScan scan;
    for (;;) {
        const int n = receiveRigBytes(link.channel, chunk, sizeof chunk, deadline, error);
        if (n < 0) {
            if (received.empty()) {
                lost = lostConnection(error);
                return noAnswer(method, rigSocketErrorText(error), why);
            }
            return failed("no whole reply to " + shown(method) + rigSocketErrorText(error), why);
        }
        if (n == 0) {
            if (received.empty()) {
                lost = true;
                return noAnswer(method, " (the connection was closed)", why);
            }
            closed = true;
        }
        received.append(chunk, static_cast<size_t>(n));
        // The reader refuses headers and bodies past their bounds, so this never grows without
        // end; each chunk is read on from where the last one left off.
        response = readFlrigHttpResponse(received, closed, scan);
        if (response.kind == FlrigHttpKind::kMalformed)
            return failed("no XML-RPC answer over HTTP to " + shown(method), why);
        if (response.kind == FlrigHttpKind::kWhole) break;
    }
    // Anything after it answers nothing that was asked: the connection is out of step.
    if (response.bodyStart + response.bodyLength != received.size())
        return failed("more than one reply to " + shown(method), why);
    link.spent = closed || !response.keepsConnection;

    reply = readFlrigReply(std::string_view(received).substr(response.bodyStart, response.bodyLength));
    if (reply.kind == FlrigReplyKind::kFault) {
        return failed("FLRig answered " + shown(method) + " with fault " +
                          std::to_string(reply.faultCode) + ": " + wideToUtf8(reply.faultString),
                      why);
    }
    if (reply.kind != FlrigReplyKind::kValue) return failed("unreadable reply to " + shown(method), why);
    return FlrigCall::kAnswered;
}

}  // namespace

FlrigCall flrigCall(RigLink& link, std::string_view method, FlrigReply& reply, std::string& why,
                    DWORD replyMs) {
    const ULONGLONG deadline = GetTickCount64() + replyMs;
    int error = 0;
    if (link.spent) {
        if (!connectAgain(link, deadline, error)) return noAnswer(method, rigSocketErrorText(error), why);
        link.spent = false;
    }
    bool lost = false;
    FlrigCall outcome = callOnce(link, method, reply, why, deadline, lost);
    if (outcome == FlrigCall::kNoAnswer && lost && link.answered) {
        // A server that keeps connections may close one that stood idle between polls; the call
        // only reads, so it goes once more on a fresh connection before it counts as failed.
        if (!connectAgain(link, deadline, error)) return noAnswer(method, rigSocketErrorText(error), why);
        outcome = callOnce(link, method, reply, why, deadline, lost);
    }
    if (outcome == FlrigCall::kAnswered) link.answered = !link.spent;
    return outcome;
}

const RigSteps kFlrigSteps = {setUp, poll, nullptr};
