#include "sources/forward_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

void offer(ForwardQueue& queue, const std::string& datagram) {
    queueForwardDatagram(queue, datagram.data(), datagram.size());
}

std::vector<std::string> takeAll(ForwardQueue& queue) {
    std::vector<std::string> out;
    const size_t taken = takeForwardDatagrams(queue, out);
    out.resize(taken);
    return out;
}

TEST(ForwardQueue, KeepsOrderAndBytesAcrossTheRingsEnd) {
    ForwardQueue queue;
    // Moves the ring's start near its end, so that what follows wraps round.
    for (int i = 0; i < 250; ++i) offer(queue, "x");
    EXPECT_EQ(takeAll(queue).size(), 250u);
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        std::string datagram = "d" + std::to_string(i);
        datagram.push_back('\0');  // bytes as they came, a zero among them
        datagram += std::string(static_cast<size_t>(i), '\xff');
        sent.push_back(datagram);
        offer(queue, datagram);
    }
    EXPECT_EQ(takeAll(queue), sent);
    EXPECT_TRUE(takeAll(queue).empty());
    EXPECT_EQ(queue.dropped, 0u);
}

TEST(ForwardQueue, BeyondItsLimitDropsTheNewestAndCountsThem) {
    struct Case {
        size_t offered;
        size_t kept;
        uint64_t dropped;
    };
    const Case cases[] = {{0, 0, 0}, {255, 255, 0}, {256, 256, 0}, {257, 256, 1}, {1000, 256, 744}};
    for (const Case& c : cases) {
        ForwardQueue queue;
        for (size_t i = 0; i < c.offered; ++i) {
            const std::string datagram = std::to_string(i);
            EXPECT_EQ(queueForwardDatagram(queue, datagram.data(), datagram.size()), i < 256) << i;
        }
        const std::vector<std::string> kept = takeAll(queue);
        EXPECT_EQ(kept.size(), c.kept) << c.offered;
        EXPECT_EQ(queue.dropped, c.dropped) << c.offered;
        // The oldest are kept: what was queued first is sent first.
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], std::to_string(i));
        // Room again once taken.
        EXPECT_TRUE(queueForwardDatagram(queue, "y", 1));
    }
}

// Sizes offered in turn until count datagrams are offered, and how many the queue keeps: the
// first to overflow the count or the bytes is dropped, and every one after it that does not fit.
TEST(ForwardQueue, IsBoundedByBytesAsWellAsByCount) {
    struct Case {
        const char* what;
        std::vector<size_t> sizes;
        size_t offered;
        size_t kept;
    };
    const size_t near64k = 60'000;
    const Case cases[] = {
        {"small ones: the count", {100}, 300, 256},
        {"a flood of large ones: the bytes", {near64k}, 1000, kForwardQueueBytes / near64k},
        {"exactly the bytes", {kForwardQueueBytes / 16}, 20, 16},
        {"one byte too many", {kForwardQueueBytes / 16 + 1}, 20, 15},
        {"small ones still fit beside large ones", {near64k, 10}, 40, 17 + 20},
        {"largest datagram", {65'507}, 40, kForwardQueueBytes / 65'507},
    };
    for (const Case& c : cases) {
        ForwardQueue queue;
        size_t queued = 0;
        size_t keptBytes = 0;
        for (size_t i = 0; i < c.offered; ++i) {
            const std::string datagram(c.sizes[i % c.sizes.size()], static_cast<char>('a' + i % 26));
            if (queueForwardDatagram(queue, datagram.data(), datagram.size())) {
                ++queued;
                keptBytes += datagram.size();
            }
        }
        EXPECT_EQ(queued, c.kept) << c.what;
        EXPECT_LE(keptBytes, kForwardQueueBytes) << c.what;
        EXPECT_EQ(queue.dropped, c.offered - c.kept) << c.what;
        // Once taken there is room for as much again.
        EXPECT_EQ(takeAll(queue).size(), c.kept) << c.what;
        const std::string large(near64k, 'z');
        EXPECT_TRUE(queueForwardDatagram(queue, large.data(), large.size())) << c.what;
    }
}

size_t heldBytes(const std::vector<std::string>& strings) {
    size_t held = 0;
    for (const std::string& s : strings) held += s.capacity();
    return held;
}

// A flood of large datagrams, sent as the forwarder sends them: what the queue and the strings
// taken for sending hold afterwards is what typical datagrams need, not what the flood took.
TEST(ForwardQueue, GivesBackWhatAFloodOfLargeDatagramsTook) {
    ForwardQueue queue;
    std::vector<std::string> batch;
    const std::string large(60'000, 'L');
    const std::string typical(700, 't');
    for (int round = 0; round < 50; ++round) {
        // Each round fills the queue, and the sender takes it all and sends it.
        for (int i = 0; i < 300; ++i) {
            const std::string& datagram = i % 5 == 4 ? typical : large;
            queueForwardDatagram(queue, datagram.data(), datagram.size());
        }
        const size_t taken = takeForwardDatagrams(queue, batch);
        ASSERT_GT(taken, 0u);
        for (size_t i = 0; i < taken; ++i) releaseLargeStorage(batch[i]);
    }
    EXPECT_LE(heldBytes(queue.slots) + heldBytes(batch),
              2 * kForwardQueueDatagrams * kForwardKeptBytes);
    // A steady stream of typical ones keeps its storage: nothing is given back that is used again.
    for (int i = 0; i < 10; ++i) queueForwardDatagram(queue, typical.data(), typical.size());
    takeForwardDatagrams(queue, batch);
    EXPECT_GE(batch[0].capacity(), typical.size());
    EXPECT_EQ(batch[0], typical);
}

TEST(ForwardQueues, EveryTargetGetsEveryDatagramAndAFullOneDropsOnlyItsOwn) {
    ForwardQueues all(2);
    for (int i = 0; i < 300; ++i) {
        const std::string datagram = std::to_string(i);
        EXPECT_EQ(queueForAllTargets(all, datagram.data(), datagram.size()), i < 256);
        // The first target is drained as it goes; the second never is.
        if (i % 10 == 9) {
            std::vector<std::string> out;
            takeForwardDatagrams(all.queues[0], out);
        }
    }
    EXPECT_EQ(all.queues[0].dropped, 0u);
    EXPECT_EQ(all.queues[1].dropped, 44u);
}

// The receive loop and the sender at once, under the sanitizers: nothing lost or reordered while
// the queue has room, and nothing counted twice.
TEST(ForwardQueues, AReceiverAndASenderAtOnceLoseNothingButWhatWasCounted) {
    ForwardQueues all(1);
    constexpr int kDatagrams = 20000;
    std::vector<std::string> received;
    uint64_t dropped = 0;
    std::thread sender([&] {
        std::vector<std::string> out;
        for (;;) {
            size_t taken = 0;
            bool done = false;
            {
                const std::lock_guard<std::mutex> hold(all.lock);
                taken = takeForwardDatagrams(all.queues[0], out);
                dropped += std::exchange(all.queues[0].dropped, 0);
                done = taken == 0 && received.size() + dropped == kDatagrams;
            }
            for (size_t i = 0; i < taken; ++i) received.push_back(out[i]);
            if (done) return;
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < kDatagrams; ++i) {
        const std::string datagram = std::to_string(i);
        queueForAllTargets(all, datagram.data(), datagram.size());
    }
    sender.join();
    EXPECT_EQ(received.size() + dropped, static_cast<uint64_t>(kDatagrams));
    for (size_t i = 1; i < received.size(); ++i) {
        EXPECT_LT(std::stoi(received[i - 1]), std::stoi(received[i]));
    }
}

TEST(ForwardLogGate, FirstAtOnceThenAtMostOnceAMinuteWithTheCountSinceTheLastLine) {
    struct Step {
        int64_t now;
        uint64_t newly;
        uint64_t told;  // the count written now, 0 for no line
        int64_t wait;   // forwardLogWait after the step
    };
    const Step steps[] = {
        {1'000, 0, 0, -1},        // nothing yet
        {2'000, 3, 3, -1},        // the first trouble: at once
        {3'000, 5, 0, 59'000},    // held back until a minute after the line
        {30'000, 2, 0, 32'000},   // still held back, counted on
        {62'000, 0, 7, -1},       // the minute is up: a timed look tells the count
        {70'000, 1, 0, 52'000},   // the next is held back again
        {200'000, 0, 1, -1},      // told long after
        {300'000, 4, 4, -1},      // a minute and more since the last line: at once
    };
    ForwardLogGate gate;
    for (const Step& step : steps) {
        EXPECT_EQ(forwardCountToLog(gate, step.newly, step.now), step.told) << step.now;
        EXPECT_EQ(forwardLogWait(gate, step.now), step.wait) << step.now;
    }
}

}  // namespace
