// The socket work the UDP sources share: a port held by one listener is refused to the next
// until its owner goes, and the drain hands over every datagram in order, in batches of at most
// kUdpMaxBatchDatagrams with one notice each, does the listener's timed work between them and
// ends at once on a stop. The limits are generous time-outs that only a hung drain would reach.
#include "sources/udp_listener_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/owned_socket_win.h"
#include "tests/win/winsock_session.h"

namespace {

constexpr int kGenerousMilliseconds = 30000;

// The loopback port a socket was bound to.
int boundPort(SOCKET sock) {
    sockaddr_in address = {};
    int length = sizeof address;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

UdpSocketPlan loopbackPlan(int port) {
    UdpSocketPlan plan;
    plan.address = INADDR_LOOPBACK;
    plan.port = port;
    plan.bufferLog = "test receive buffer";
    return plan;
}

// Waits, in short sleeps, until done() holds or the generous limit passes.
template <typename Done>
bool eventually(Done done) {
    for (int waited = 0; waited < kGenerousMilliseconds; waited += 10) {
        if (done()) return true;
        Sleep(10);
    }
    return done();
}

TEST(UdpListener, APortHeldIsRefusedUntilItsOwnerGoes) {
    Winsock winsock;
    const SocketWake wake;
    UdpOpenFailure failure;
    int port = 0;
    {
        OwnedSocket first(openUdpSocket(loopbackPlan(0), wake, failure));
        ASSERT_TRUE(first.valid()) << failure.error;
        port = boundPort(first.sock);
        ASSERT_NE(port, 0);
        const SocketWake secondWake;
        OwnedSocket second(openUdpSocket(loopbackPlan(port), secondWake, failure));
        EXPECT_FALSE(second.valid());
        EXPECT_EQ(static_cast<int>(failure.step), static_cast<int>(UdpOpenStep::kBind));
        EXPECT_EQ(failure.error, WSAEADDRINUSE);
    }
    const SocketWake thirdWake;
    OwnedSocket third(openUdpSocket(loopbackPlan(port), thirdWake, failure));
    EXPECT_TRUE(third.valid()) << failure.error;
}

TEST(UdpListener, DrainTakesEveryDatagramInOrderInBatchesAndEndsOnTheStop) {
    Winsock winsock;
    WorkerSignal signal;
    beginWorkerRun(signal);
    const SocketWake wake;
    UdpOpenFailure failure;
    OwnedSocket listener(openUdpSocket(loopbackPlan(0), wake, failure));
    ASSERT_TRUE(listener.valid()) << failure.error;

    // More than one batch, queued before the drain begins; few enough for any receive buffer.
    constexpr int kSent = kUdpMaxBatchDatagrams + 4;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(boundPort(listener.sock)));
    OwnedSocket sender(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    for (int i = 0; i < kSent; ++i) {
        const std::string text = std::to_string(i);
        ASSERT_EQ(sendto(sender.sock, text.data(), static_cast<int>(text.size()), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<int>(text.size()));
    }

    StatusStore status;
    std::atomic<int> notices{0};
    status.onChanged = [&notices] { ++notices; };
    std::vector<std::string> taken;        // the drain's thread alone until it is joined
    std::vector<int> batches;              // datagrams taken before each call of the timed work
    std::atomic<int> ticks{0};
    std::atomic<int> takenCount{0};
    int sinceTick = 0;
    std::atomic<int> outcome{-1};
    std::thread drainer([&] {
        UdpDrain drain(listener.sock, signal, wake.event, status);
        const bool stopped = receiveUdpUntilStopped(
            drain,
            [&](const UdpDatagram& datagram) {
                taken.emplace_back(datagram.bytes, static_cast<size_t>(datagram.size));
                ++sinceTick;
                ++takenCount;
                return true;
            },
            [&]() -> DWORD {
                batches.push_back(sinceTick);
                sinceTick = 0;
                ++ticks;
                return 20;  // the timed work comes round again while the drain is idle
            });
        outcome = stopped ? 1 : 0;
    });

    EXPECT_TRUE(eventually([&] { return takenCount.load() == kSent; })) << takenCount.load();
    // Idle now: the timed work still comes round, each time its wait times out.
    const int ticksWhenDrained = ticks.load();
    EXPECT_TRUE(eventually([&] { return ticks.load() >= ticksWhenDrained + 3; }));
    requestWorkerStop(signal);
    drainer.join();

    EXPECT_EQ(outcome.load(), 1);
    ASSERT_EQ(taken.size(), static_cast<size_t>(kSent));
    for (int i = 0; i < kSent; ++i) EXPECT_EQ(taken[i], std::to_string(i)) << i;
    ASSERT_GE(batches.size(), 2u);
    // Everything was queued at the start: the first batch is a full one.
    EXPECT_EQ(batches[0], kUdpMaxBatchDatagrams);
    int batchesWithDatagrams = 0;
    for (int count : batches) {
        EXPECT_LE(count, kUdpMaxBatchDatagrams);
        if (count > 0) ++batchesWithDatagrams;
    }
    // One notice for each batch that changed the status, never one per datagram.
    EXPECT_EQ(notices.load(), batchesWithDatagrams);
}

}  // namespace
