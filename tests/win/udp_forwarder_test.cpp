// The forwarder that sends a UDP listener's datagrams on, with real loopback sockets: every
// target gets every datagram byte for byte and in order; a target that refuses or cannot be
// reached holds up neither the caller nor the other targets; a target's queue keeps the oldest
// 256 when nothing was sent meanwhile, and the caller never waits for it; entries that
// would loop are not used; what the program's own forwarding sent is not sent on again; and a
// listener forwards what it takes. The limits are generous
// time-outs that only a hung sender would reach.
#include "sources/udp_forwarder_win.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/owned_socket_win.h"
#include "sources/js8call/js8call_listener_win.h"
#include "sources/pc_addresses_win.h"
#include "tests/win/loopback_peers.h"
#include "tests/win/winsock_session.h"

namespace {

constexpr DWORD kGenerousMilliseconds = 30000;
constexpr uint32_t kLoopback = 0x7F000001u;

// A loopback UDP port that receives what the forwarder sends it.
struct Target {
    OwnedSocket sock{socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)};
    int port = 0;

    Target() {
        const int buffer = 4 << 20;
        setsockopt(sock.sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer),
                   sizeof buffer);
        port = ntohs(bindLoopback(sock.sock).sin_port);
    }
    std::wstring entry() const { return L"127.0.0.1:" + std::to_wstring(port); }

    // The next datagram, or nothing after waitMs; from, when given, gets its sender.
    bool receive(std::string& datagram, DWORD waitMs = kGenerousMilliseconds,
                 sockaddr_in* from = nullptr) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(sock.sock, &readable);
        timeval limit = {static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000) * 1000};
        if (select(0, &readable, nullptr, nullptr, &limit) != 1) return false;
        char buffer[65536];
        sockaddr_in sender = {};
        int length = sizeof sender;
        const int size = recvfrom(sock.sock, buffer, sizeof buffer, 0,
                                  reinterpret_cast<sockaddr*>(&sender), &length);
        if (from) *from = sender;
        if (size < 0) return false;
        datagram.assign(buffer, static_cast<size_t>(size));
        return true;
    }
    // Up to count datagrams, stopping at the first wait that passes quietMs.
    std::vector<std::string> receiveUpTo(size_t count, DWORD quietMs = kGenerousMilliseconds) {
        std::vector<std::string> got;
        std::string datagram;
        while (got.size() < count && receive(datagram, quietMs)) got.push_back(datagram);
        return got;
    }
};

// A loopback UDP port nobody holds: a datagram sent there is refused (ICMP port unreachable).
int unheldUdpPort() {
    OwnedSocket probe(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    return ntohs(bindLoopback(probe.sock).sin_port);
}

// Datagrams of every size and byte, a zero among them, each telling its number.
std::vector<std::string> numberedDatagrams(size_t count) {
    std::vector<std::string> made;
    for (size_t i = 0; i < count; ++i) {
        std::string datagram = std::to_string(i) + '\0';
        for (size_t k = 0; k < (i * 37) % 1500; ++k) datagram.push_back(static_cast<char>(k * 7 + i));
        made.push_back(datagram);
    }
    return made;
}

// A listener on address:port that is the program's only one.
ForwardListener listenerAt(uint32_t address, int32_t port) {
    return ForwardListener{address, port, {}, {}};
}

// A sender on another PC, as the listener's receive names it.
sockaddr_in stranger() {
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0xC0000209u);  // 192.0.2.9
    from.sin_port = htons(2237);
    return from;
}

void queueAll(UdpForwarder& forwarder, const std::vector<std::string>& datagrams, size_t from,
              size_t to) {
    for (size_t i = from; i < to; ++i) {
        forwardUdpDatagram(forwarder, datagrams[i].data(), static_cast<int>(datagrams[i].size()),
                           stranger());
    }
}

void forwardAll(UdpForwarder& forwarder, const std::vector<std::string>& datagrams, size_t from,
                size_t to) {
    queueAll(forwarder, datagrams, from, to);
    // As the listener does once its socket is drained, turn after turn while more waits.
    for (int turn = 0; turn < 100000 && sendForwardsWhileIdle(forwarder) == 0; ++turn) {
    }
}

TEST(UdpForwarder, EveryTargetGetsEveryDatagramByteForByteInOrder) {
    Winsock winsock;
    Target first, second;
    UdpForwarder forwarder;
    ASSERT_TRUE(startUdpForwarder(forwarder, "test listener",
                                  first.entry() + L", " + second.entry(),
                                  listenerAt(kLoopback, 1)));
    ASSERT_EQ(forwarder.targets.size(), 2u);
    const std::vector<std::string> sent = numberedDatagrams(600);
    // In batches as a receive loop hands them over, each taken before the next comes, so that
    // no queue can fill.
    for (size_t from = 0; from < sent.size(); from += 100) {
        forwardAll(forwarder, sent, from, from + 100);
        const std::vector<std::string> firstGot = first.receiveUpTo(100);
        const std::vector<std::string> secondGot = second.receiveUpTo(100);
        ASSERT_EQ(firstGot, std::vector<std::string>(sent.begin() + from, sent.begin() + from + 100));
        ASSERT_EQ(secondGot, firstGot);
    }
    stopUdpForwarder(forwarder);
}

TEST(UdpForwarder, RefusingAndUnreachableTargetsHoldUpNeitherTheCallerNorTheOthers) {
    Winsock winsock;
    // A documentation address has no route in a test's own network, or no host on it.
    const int refusing = unheldUdpPort();
    Target live;
    UdpForwarder forwarder;
    ASSERT_TRUE(startUdpForwarder(forwarder, "test listener",
                                  L"127.0.0.1:" + std::to_wstring(refusing) + L",192.0.2.1:9," +
                                      live.entry(),
                                  listenerAt(kLoopback, 1)));
    ASSERT_EQ(forwarder.targets.size(), 3u);
    const std::vector<std::string> sent = numberedDatagrams(2000);
    for (size_t from = 0; from < sent.size(); from += 200) {
        forwardAll(forwarder, sent, from, from + 200);
        ASSERT_EQ(live.receiveUpTo(200),
                  std::vector<std::string>(sent.begin() + from, sent.begin() + from + 200))
            << "from " << from;
    }
    stopUdpForwarder(forwarder);
}

TEST(UdpForwarder, AQueueKeepsTheOldest256AndTheCallerNeverWaits) {
    Winsock winsock;
    Target target;
    UdpForwarder forwarder;
    ASSERT_TRUE(
        startUdpForwarder(forwarder, "test listener", target.entry(), listenerAt(kLoopback, 1)));
    // Nothing is sent until all are queued, as when the listener is never drained meanwhile.
    const std::vector<std::string> sent = numberedDatagrams(1000);
    queueAll(forwarder, sent, 0, sent.size());
    // Then sent as the listener sends them, a turn at a time; the target takes what each turn
    // sent before the next, so that its own socket's buffer (208 KiB on a stock Linux, which a
    // Winsock socket cannot go past) never decides what arrives.
    std::vector<std::string> got;
    for (int turn = 0; turn < 100000; ++turn) {
        const DWORD more = sendForwardsWhileIdle(forwarder);
        std::string datagram;
        while (got.size() < sent.size() && target.receive(datagram, 0)) got.push_back(datagram);
        if (more != 0) break;
    }
    // What is still on its way, and then nothing but what is forwarded next: had a 257th been
    // kept, it would come before it.
    std::string datagram;
    while (got.size() < kForwardQueueDatagrams && target.receive(datagram)) got.push_back(datagram);
    EXPECT_EQ(got, std::vector<std::string>(sent.begin(), sent.begin() + kForwardQueueDatagrams));
    // Room again for the next.
    forwardAll(forwarder, sent, 999, 1000);
    std::string last;
    ASSERT_TRUE(target.receive(last));
    EXPECT_EQ(last, sent[999]);
}

TEST(UdpForwarder, EntriesThatWouldLoopOrAreBadAreNotUsedAndNothingStartsWithoutTargets) {
    Winsock winsock;
    Target target;
    UdpForwarder looping;
    ASSERT_TRUE(startUdpForwarder(looping, "test listener",
                                  L"127.0.0.1:" + std::to_wstring(target.port) + L",localhost:5",
                                  listenerAt(kLoopback, target.port)));
    EXPECT_TRUE(looping.targets.empty());
    EXPECT_FALSE(looping.sending);
    // Forwarding into a forwarder without targets does nothing, and it never asks to be called.
    forwardUdpDatagram(looping, "x", 1, stranger());
    EXPECT_EQ(sendForwardsWhileIdle(looping), INFINITE);
    // Listening on every interface: this PC's own port at loopback loops, another port does not.
    UdpForwarder everywhere;
    ASSERT_TRUE(startUdpForwarder(everywhere, "test listener",
                                  L"127.0.0.7:2237, " + target.entry(), listenerAt(0, 2237)));
    ASSERT_EQ(everywhere.targets.size(), 1u);
    EXPECT_EQ(everywhere.targets[0].port, target.port);
    // Another listener of the program, on every interface: its port at this PC is not used.
    UdpForwarder beside;
    ASSERT_TRUE(startUdpForwarder(beside, "test listener",
                                  L"127.0.0.1:12060, " + target.entry(),
                                  {kLoopback, 2237, {}, {{L"the UDP receiver", 0, 12060}}}));
    ASSERT_EQ(beside.targets.size(), 1u);
    EXPECT_EQ(beside.targets[0].port, target.port);
}

// What one forward socket of the program sends is not sent on by a forwarder that shares its
// origins, from loopback or any address of this PC; the same bytes from a stranger are.
TEST(UdpForwarder, WhatTheProgramsOwnForwardingSentIsNotSentOnAgain) {
    Winsock winsock;
    Target target;
    ForwardOrigins origins;
    UdpForwarder first, second;
    ASSERT_TRUE(startUdpForwarder(first, "first listener", target.entry(),
                                  listenerAt(kLoopback, 1), &origins));
    ASSERT_TRUE(startUdpForwarder(second, "second listener", target.entry(),
                                  listenerAt(kLoopback, 2), &origins));
    ASSERT_EQ(origins.ports.size(), 2u);
    sockaddr_in fromFirstSeen = {};
    // The target sees where the first one's datagrams come from, as a listener would.
    forwardUdpDatagram(first, "one", 3, stranger());
    while (sendForwardsWhileIdle(first) == 0) {
    }
    std::string got;
    ASSERT_TRUE(target.receive(got, kGenerousMilliseconds, &fromFirstSeen));
    ASSERT_EQ(got, "one");
    const sockaddr_in fromFirst = fromFirstSeen;
    sockaddr_in atThisPc = fromFirst;
    atThisPc.sin_addr.s_addr = htonl(0x7F000005u);  // the same port on another loopback address
    for (const sockaddr_in& ours : {fromFirst, atThisPc}) {
        forwardUdpDatagram(second, "ours", 4, ours);
    }
    sockaddr_in elsewhere = fromFirst;
    elsewhere.sin_addr.s_addr = htonl(0xC0000209u);  // the same port on another PC
    // Which is what the system says of that address and of this PC's.
    EXPECT_FALSE(isThisPcAddress(0xC0000209u));
    EXPECT_TRUE(isThisPcAddress(0x7F000001u));
    forwardUdpDatagram(second, "theirs", 6, elsewhere);
    forwardUdpDatagram(second, "sentinel", 8, stranger());
    while (sendForwardsWhileIdle(second) == 0) {
    }
    EXPECT_EQ(target.receiveUpTo(2), (std::vector<std::string>{"theirs", "sentinel"}));
    // Once the first one's sockets are closed, its port is a stranger's again.
    stopUdpForwarder(first);
    EXPECT_EQ(origins.ports.size(), 1u);
    forwardUdpDatagram(second, "later", 5, fromFirst);
    while (sendForwardsWhileIdle(second) == 0) {
    }
    ASSERT_TRUE(target.receive(got));
    EXPECT_EQ(got, "later");
    stopUdpForwarder(second);
    EXPECT_TRUE(origins.ports.empty());
}

// A JS8Call listener on loopback whose forwarding shares origins, forwarding to the listener at
// other and to a third program, with a list the rule that refuses another listener cannot see
// (as when a listener's address is this PC's only since the start).
struct CrossedListener {
    WorkerSignal signal;
    SourceStateSlot slot;
    StatusStore status;
    std::thread thread;

    CrossedListener(ForwardOrigins& origins, int port, int other, const Target& third) {
        Js8callListenerContext ctx;
        ctx.settings.address = L"127.0.0.1";
        ctx.settings.port = port;
        ctx.settings.forward = L"127.0.0.1:" + std::to_wstring(other) + L", " + third.entry();
        ctx.signal = &signal;
        ctx.status = &status;
        ctx.state = SourceReporter{&slot, nullptr, 3, beginWorkerRun(signal)};
        ctx.forwardOrigins = &origins;
        thread = std::thread(js8callListenerThread, ctx);
    }
    ~CrossedListener() {
        requestWorkerStop(signal);
        thread.join();
    }
};

void sendToLoopback(const OwnedSocket& sender, int port, const std::string& datagram) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(port));
    sendto(sender.sock, datagram.data(), static_cast<int>(datagram.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Two listeners that forward to each other, and each to a third program: a datagram either
// takes reaches the third once, from the one that took it.
TEST(UdpForwarder, TwoListenersForwardingToEachOtherSendADatagramRoundNoMore) {
    Winsock winsock;
    Target third;
    ForwardOrigins origins;
    const int portA = unheldUdpPort();
    const int portB = unheldUdpPort();
    {
        CrossedListener a(origins, portA, portB, third), b(origins, portB, portA, third);
        OwnedSocket sender(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        // Until each listener forwards: one numbered datagram at a time until one comes back.
        std::string datagram;
        for (const int port : {portA, portB}) {
            bool forwarding = false;
            for (int i = 0; i < 150 && !forwarding; ++i) {
                const std::string start = "start " + std::to_string(port) + " " + std::to_string(i);
                sendToLoopback(sender, port, start);
                forwarding = third.receive(datagram, 200);
            }
            ASSERT_TRUE(forwarding) << port;
        }
        const auto nextNotStarting = [&third, &datagram]() {
            while (third.receive(datagram)) {
                if (datagram.rfind("start ", 0) != 0) return datagram;
            }
            return std::string("(nothing)");
        };
        // A forwards to B before the third, so once the third has it B has it too; what B sends
        // on to the third comes, in order, before anything later B takes. Then the other way.
        sendToLoopback(sender, portA, "to A");
        EXPECT_EQ(nextNotStarting(), "to A");
        sendToLoopback(sender, portB, "sentinel to B");
        EXPECT_EQ(nextNotStarting(), "sentinel to B");
        sendToLoopback(sender, portA, "sentinel to A");
        EXPECT_EQ(nextNotStarting(), "sentinel to A");
    }
    EXPECT_TRUE(origins.ports.empty());
}

// The JS8Call listener forwards every datagram it takes, a message or not, before it reads it.
TEST(UdpForwarder, AListenerForwardsEveryDatagramItTakesWhatItReadsOrNot) {
    Winsock winsock;
    Target target;
    const int port = unheldUdpPort();
    WorkerSignal signal;
    SourceStateSlot slot;
    StatusStore status;
    Js8callListenerContext ctx;
    ctx.settings = Js8callListenerSettings{L"127.0.0.1", port, target.entry(), false, {}};
    ctx.signal = &signal;
    ctx.status = &status;
    ctx.state = SourceReporter{&slot, nullptr, 3, beginWorkerRun(signal)};
    std::thread listener(js8callListenerThread, ctx);
    const std::vector<std::string> sent = {
        R"({"params":{"DIAL":7078000,"_ID":-1},"type":"RIG.FREQ","value":""})",
        std::string("\x00\x01 no message \xff", 15),
        R"({"params":{"CALL":"QX7AB"},"type":"LOG.QSO"})",
    };
    OwnedSocket sender(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(port));
    std::vector<std::string> got;
    // The listener's socket may not be bound yet: the first datagram is sent until it comes back.
    std::string first;
    for (DWORD waited = 0; waited < kGenerousMilliseconds && got.empty(); waited += 200) {
        sendto(sender.sock, sent[0].data(), static_cast<int>(sent[0].size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (target.receive(first, 200)) got.push_back(first);
    }
    ASSERT_EQ(got, std::vector<std::string>{sent[0]});
    for (size_t i = 1; i < sent.size(); ++i) {
        sendto(sender.sock, sent[i].data(), static_cast<int>(sent[i].size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // Until the last one sent comes; copies of the first sent while the socket was being bound
    // may come before the rest.
    std::vector<std::string> rest;
    std::string datagram;
    while (rest.size() < 100 && target.receive(datagram)) {
        if (datagram == sent[0] && rest.empty()) continue;
        rest.push_back(datagram);
        if (datagram == sent.back()) break;
    }
    EXPECT_EQ(rest, std::vector<std::string>(sent.begin() + 1, sent.end()));
    requestWorkerStop(signal);
    listener.join();
}

}  // namespace
