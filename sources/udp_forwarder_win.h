// Sends every datagram a UDP listener takes on to the programs in its "Forward to" list,
// unchanged and in the order received, from sockets of its own (one per target, none of them the
// listening socket, none ever waited on), and only when the listener has nothing to receive, so
// that a target that refuses, is unreachable or is slow, or a flood that leaves no time to spare,
// never holds up the receive loop, the posting or the other targets. Win32 only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "settings/forward_list.h"
#include "sources/forward_origins.h"
#include "sources/forward_queue.h"

struct ForwardSending;  // the targets' sockets and what they have taken (udp_forwarder_win.cpp)

// One listener run's forwarding. Started after the listener's socket and stopped before it goes
// (stopUdpForwarder, or going out of scope); empty and doing nothing when there are no targets.
struct UdpForwarder {
    UdpForwarder();
    UdpForwarder(const UdpForwarder&) = delete;
    UdpForwarder& operator=(const UdpForwarder&) = delete;
    ~UdpForwarder();

    std::string who;  // the listener, as its log lines name it
    std::vector<ForwardTarget> targets;
    std::unique_ptr<ForwardQueues> queues;
    std::unique_ptr<ForwardSending> sending;
    // The program's forward sockets, this one's among them while it runs (none in some tests).
    ForwardOrigins* origins = nullptr;
    std::vector<int32_t> ports;  // of its own sockets, as told to origins
    bool toldForwardedHere = false;
};

// Reads the listener's "Forward to" text for where it and the program's other listeners listen
// (this PC's addresses are looked up here when one of them takes its port on every interface),
// writes one log line for each refused entry and one naming the targets, and opens a socket for
// each, whose port origins is told of. False only when there were targets and their sockets
// could not be had (logged; the listener runs on without).
bool startUdpForwarder(UdpForwarder& forwarder, const std::string& who, const std::wstring& forward,
                       ForwardListener listener, ForwardOrigins* origins = nullptr);

// From the receive loop: copies an accepted datagram into every target's queue, unless one of
// this program's forward sockets sent it (the log says so once a run). Never waits on a send.
void forwardUdpDatagram(UdpForwarder& forwarder, const char* bytes, int size,
                        const sockaddr_in& from);

// From the receive loop, only once its socket is drained: sends up to a few datagrams per target
// of what waits, so that receiving always comes first and, when the machine cannot do both, the
// targets' queues overflow (counted and logged) rather than the listener's socket. Returns how
// long the listener may wait before calling again: 0 when more waits, a short retry while a
// target's socket is full, until a held-back log line is due, or INFINITE.
DWORD sendForwardsWhileIdle(UdpForwarder& forwarder);

// Closes what the forwarder opened; what waits unsent is dropped.
void stopUdpForwarder(UdpForwarder& forwarder);
