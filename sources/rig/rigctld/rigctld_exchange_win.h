// Hamlib's rigctld on a rig link: one command line and its whole reply, and the set-up and poll
// as the rig poller drives them. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "sources/rig/rig_link_win.h"
#include "sources/rig/rigctld/rigctld_reply.h"

enum class RigctldExchange {
    kWhole,     // a whole reply, a value or an "RPRT" error, and nothing after it
    kNoReply,   // not one byte in time, or the peer closed or failed first; why names the command
                // and the socket error
    kBadReply,  // bytes that are no reply to the command, more than one, or cut short; why says so
};

// Sends the command and reads its reply with read, all within replyMs.
RigctldExchange rigctldExchange(const RigChannel& channel, std::string_view command,
                                RigctldReader read, RigctldReply& reply, std::string& why,
                                DWORD replyMs = kRigReplyMilliseconds);

// The capabilities dump once, for the model name; then "f" and "m" per poll.
extern const RigSteps kRigctldSteps;
