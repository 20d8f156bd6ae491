// What a UDP listener keeps for the programs it forwards its datagrams to: one bounded queue per
// target between taking a datagram and sending it on, and when the log hears of datagrams dropped
// or not sent. Platform-free; the sockets are udp_forwarder_win's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A target that takes nothing (gone, unreachable, far slower than the sender) holds at most this
// many datagrams, and at most this many bytes of them (a flood of datagrams near 64 KiB fills it
// long before the count); later ones are dropped and counted, so that memory stays bounded and
// the receiver never waits for it.
constexpr size_t kForwardQueueDatagrams = 256;
constexpr size_t kForwardQueueBytes = 1 << 20;

// The storage a slot, or a datagram taken for sending, keeps once its datagram has gone: a steady
// stream of typical datagrams costs no allocation, and what a flood of large ones took is given
// back, so that a target never holds more than its queue's bytes and this much per slot.
constexpr size_t kForwardKeptBytes = kForwardQueueBytes / kForwardQueueDatagrams;

// One target's datagrams waiting to be sent, oldest first.
struct ForwardQueue {
    std::vector<std::string> slots = std::vector<std::string>(kForwardQueueDatagrams);
    size_t first = 0;
    size_t count = 0;
    size_t bytes = 0;      // of the datagrams waiting
    uint64_t dropped = 0;  // since the sender last took the count
};

// Appends a copy of the datagram; false, and counted, when the queue is full (by count or bytes).
bool queueForwardDatagram(ForwardQueue& queue, const char* bytes, size_t size);

// Moves every waiting datagram, oldest first, into out (whose strings' storage goes back into
// the slots, as much as kForwardKeptBytes of each) and returns how many; out keeps its size,
// only the first ones returned are new.
size_t takeForwardDatagrams(ForwardQueue& queue, std::vector<std::string>& out);

// Gives back a sent datagram's storage when it is more than kForwardKeptBytes.
void releaseLargeStorage(std::string& datagram);

// The queues of one listener's targets under one lock: the receive loop copies each datagram
// into all of them at once, and the sending takes what waits.
struct ForwardQueues {
    explicit ForwardQueues(size_t targets) : queues(targets) {}

    std::mutex lock;
    std::vector<ForwardQueue> queues;
};

// Copies the datagram into every target's queue; false when some queue was full.
bool queueForAllTargets(ForwardQueues& all, const char* bytes, size_t size);

// Whether repeated trouble with one target (datagrams dropped, sends that failed) gets a line:
// the first at once, then at most one line per kForwardLogMilliseconds with the count since the
// line before. Times are milliseconds of any steady clock.
constexpr int64_t kForwardLogMilliseconds = 60'000;
struct ForwardLogGate {
    bool told = false;
    int64_t lastLine = 0;
    uint64_t untold = 0;
};

// Counts newly (may be 0) and returns the count to write a line about now, or 0 when nothing is
// due: a count held back waits until a minute has passed since the last line.
uint64_t forwardCountToLog(ForwardLogGate& gate, uint64_t newly, int64_t now);

// Milliseconds until a held-back count is due, or -1 when none is held back.
int64_t forwardLogWait(const ForwardLogGate& gate, int64_t now);
