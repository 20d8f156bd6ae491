#include "sources/forward_queue.h"

#include <algorithm>
#include <utility>

bool queueForwardDatagram(ForwardQueue& queue, const char* bytes, size_t size) {
    if (queue.count == queue.slots.size() || queue.bytes + size > kForwardQueueBytes) {
        ++queue.dropped;
        return false;
    }
    queue.slots[(queue.first + queue.count) % queue.slots.size()].assign(bytes, size);
    ++queue.count;
    queue.bytes += size;
    return true;
}

size_t takeForwardDatagrams(ForwardQueue& queue, std::vector<std::string>& out) {
    const size_t taken = queue.count;
    if (out.size() < taken) out.resize(taken);
    for (size_t i = 0; i < taken; ++i) {
        std::string& slot = queue.slots[(queue.first + i) % queue.slots.size()];
        std::swap(out[i], slot);
        releaseLargeStorage(slot);
    }
    queue.first = (queue.first + taken) % queue.slots.size();
    queue.count = 0;
    queue.bytes = 0;
    return taken;
}

void releaseLargeStorage(std::string& datagram) {
    if (datagram.capacity() > kForwardKeptBytes) std::string().swap(datagram);
}

bool queueForAllTargets(ForwardQueues& all, const char* bytes, size_t size) {
    bool kept = true;
    const std::lock_guard<std::mutex> hold(all.lock);
    for (ForwardQueue& queue : all.queues) kept = queueForwardDatagram(queue, bytes, size) && kept;
    return kept;
}

uint64_t forwardCountToLog(ForwardLogGate& gate, uint64_t newly, int64_t now) {
    gate.untold += newly;
    if (gate.untold == 0) return 0;
    if (gate.told && now - gate.lastLine < kForwardLogMilliseconds) return 0;
    gate.told = true;
    gate.lastLine = now;
    return std::exchange(gate.untold, 0);
}

int64_t forwardLogWait(const ForwardLogGate& gate, int64_t now) {
    if (gate.untold == 0) return -1;
    return std::max<int64_t>(gate.lastLine + kForwardLogMilliseconds - now, 0);
}
