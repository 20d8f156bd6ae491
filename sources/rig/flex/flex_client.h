// One connection to a FlexRadio's SmartSDR API as a read-only client sees it: the greeting, the
// set-up's commands and their replies, the slices' status lines and the pings that show the
// radio is still there. It reads bytes as they arrive and writes the commands to send; the
// socket and the clock are the worker's. Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sources/rig/flex/flex_lines.h"
#include "sources/rig/flex/flex_slices.h"

enum class FlexSetUpRole {
    kSubscription,  // a refusal of it leaves nothing to follow
    kInfo,          // its reply names the radio
    kKeepalive,
};

// A command of the set-up, its sequence once sent and whether its reply has come.
struct FlexSetUpCommand {
    const char* command;
    FlexSetUpRole role;
    uint32_t sequence = 0;  // 0 until it is sent
    bool answered = false;
};

constexpr int kFlexSetUpCommands = 4;

struct FlexClient {
    FlexLineBuffer lines;
    bool version = false;
    bool handle = false;
    uint32_t nextSequence = 1;
    // The slices and the transmitter, the radio's properties (for its model) and the pings: the
    // radio then drops a client that stops pinging, and answers each ping.
    FlexSetUpCommand setUp[kFlexSetUpCommands] = {
        {"sub slice all", FlexSetUpRole::kSubscription},
        {"sub tx all", FlexSetUpRole::kSubscription},
        {"info", FlexSetUpRole::kInfo},
        {"keepalive enable", FlexSetUpRole::kKeepalive},
    };
    uint32_t ping = 0;  // the sequence of the ping whose reply is awaited; 0 when none is
    FlexSlices slices;
    std::wstring radio;  // the model the info reply names
};

// What the bytes fed in one go brought.
struct FlexFeed {
    // The connection cannot go on (a line past the bound): why says so.
    bool failed = false;
    // The radio refused a subscription: why names it and the code.
    bool refused = false;
    std::string why;
    bool pingAnswered = false;
};

// Reads every whole line the bytes complete. Stops at a failure; a refusal is noted and the
// lines after it are still read.
FlexFeed feedFlex(FlexClient& client, std::string_view bytes);

// Both lines of the greeting have come.
bool flexGreeted(const FlexClient& client);

// The set-up's commands, each on its line, their sequences noted.
std::string flexSetUpCommands(FlexClient& client);

// The first set-up command whose reply has not come; null when all have.
const char* flexUnanswered(const FlexClient& client);

// The next ping's line, its sequence noted as awaited.
std::string flexPingCommand(FlexClient& client);
