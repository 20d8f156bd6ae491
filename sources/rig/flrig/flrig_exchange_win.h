// FLRig's XML-RPC on a rig link: one call over HTTP and its whole answer, and the set-up and poll
// as the rig poller drives them. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "sources/rig/flrig/flrig_reply.h"
#include "sources/rig/rig_link_win.h"

enum class FlrigCall {
    kAnswered,  // a methodResponse with one value
    kNoAnswer,  // no byte of an answer in time, or the server closed or failed first; why names
                // the method and the socket error
    kFailed,    // a fault, an unreadable answer or an HTTP response that is none; why says so
};

// POSTs the call of method to /RPC2 and reads the whole response, all within replyMs, first
// connecting again when the server ended the connection after its last answer.
FlrigCall flrigCall(RigLink& link, std::string_view method, FlrigReply& reply, std::string& why,
                    DWORD replyMs = kRigReplyMilliseconds);

// "rig.get_xcvr" once, then "rig.get_vfo" and "rig.get_mode" per poll.
extern const RigSteps kFlrigSteps;
