#include "sources/dump_throttle.h"

void noteDumpPending(DumpThrottle& throttle) { throttle.pending = true; }

int64_t dumpWaitMilliseconds(const DumpThrottle& throttle, int64_t now) {
    if (!throttle.pending) return -1;
    if (!throttle.written) return 0;
    const int64_t since = now - throttle.lastWrite;
    // A clock that went back counts as a full interval: the datagram is never held for ever.
    if (since < 0 || since >= kDumpIntervalMilliseconds) return 0;
    return kDumpIntervalMilliseconds - since;
}

bool takeDumpPending(DumpThrottle& throttle, int64_t now) {
    if (!throttle.pending) return false;
    throttle.pending = false;
    throttle.written = true;
    throttle.lastWrite = now;
    return true;
}

bool takeDumpDue(DumpThrottle& throttle, int64_t now) {
    if (dumpWaitMilliseconds(throttle, now) != 0) return false;
    throttle.pending = false;
    throttle.written = true;
    throttle.lastWrite = now;
    return true;
}
