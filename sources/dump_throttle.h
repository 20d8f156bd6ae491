// When the UDP receiver rewrites its dump file. At thousands of datagrams a second a write per
// datagram would be most of the receiver's work, so the file is written at most once every
// kDumpIntervalMilliseconds, always with the newest datagram; the last one of a burst is written
// when its interval is up, and whatever is pending when the receiver stops. Platform-free.
#pragma once

#include <cstdint>

constexpr int64_t kDumpIntervalMilliseconds = 50;

struct DumpThrottle {
    bool pending = false;  // a datagram newer than the file waits to be written
    bool written = false;  // the file has been written in this run
    int64_t lastWrite = 0;  // when, in the caller's milliseconds
};

// A new datagram is the newest.
void noteDumpPending(DumpThrottle& throttle);

// True when the pending datagram is to be written now; the write is then counted as done.
bool takeDumpDue(DumpThrottle& throttle, int64_t nowMilliseconds);

// True when a datagram is pending, whatever the interval: the receiver ends and writes it now.
// The write is then counted as done.
bool takeDumpPending(DumpThrottle& throttle, int64_t nowMilliseconds);

// How long the receiver may wait for more datagrams before the pending one is due: 0 when it
// is due now, -1 when nothing is pending (no limit).
int64_t dumpWaitMilliseconds(const DumpThrottle& throttle, int64_t nowMilliseconds);
