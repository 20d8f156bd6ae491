// The HRD frame exchange on a real loopback TCP connection inside this process: the peer's
// bytes are queued before each exchange, so no second thread is needed.
#include "sources/rig/hrd/hrd_exchange_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "sources/rig/hrd/hrd_frame.h"
#include "tests/win/loopback_peers.h"

namespace {

// Least significant byte first, whatever the machine's own order: 16 gives 10 00 00 00.
std::string le32(uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return out;
}

// The size field counts the 16-byte header too, and each character takes two bytes: eight
// characters make a frame of 32 bytes.
std::string replyFrame(const std::wstring& text) {
    std::string body;
    for (wchar_t ch : text) {
        body.push_back(static_cast<char>(ch & 0xFF));
        body.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return le32(static_cast<uint32_t>(16 + body.size())) + le32(kHrdFirstMarker) +
           le32(kHrdSecondMarker) + le32(0) + body;
}

// Exactly count bytes from a blocking socket, or empty when it closes or its time-out passes.
std::string readExact(SOCKET s, int count) {
    std::string bytes(static_cast<size_t>(count), '\0');
    int received = 0;
    // TCP keeps no message bounds, so one recv may return just part of what was sent.
    while (received < count) {
        const int n = recv(s, &bytes[received], count - received, 0);
        if (n <= 0) return std::string();
        received += n;
    }
    return bytes;
}

// A connected pair: client is the poller's channel (connected through connectRigChannel), peer
// a blocking socket that plays HRD.
struct Connection {
    // Declared first, so it is constructed before the sockets are opened and destroyed after the
    // destructor's body has closed them.
    Winsock winsock;
    RigChannel client;
    SOCKET peer = INVALID_SOCKET;
    // Manual reset: once set it stays set, however many waits look at it.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    Connection() {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        const sockaddr_in addr = bindLoopback(listener);
        listen(listener, 1);
        int error = 0;
        if (openRigChannel(client, stop, error)) {
            // The listener's backlog completes the connection before accept is called, which is
            // why one thread can play both ends.
            connectRigChannel(client, addr, 10000, error);
        }
        peer = accept(listener, nullptr, nullptr);
        closesocket(listener);
        DWORD timeout = 2000;
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
    }

    ~Connection() {
        closeRigChannel(client);
        if (peer != INVALID_SOCKET) closesocket(peer);
        CloseHandle(stop);
    }

    // A failed ASSERT here leaves this helper alone; the test that called it carries on.
    void peerSends(const std::string& bytes) {
        ASSERT_EQ(send(peer, bytes.data(), static_cast<int>(bytes.size()), 0),
                  static_cast<int>(bytes.size()));
    }

    // What the client sent, as far as the peer can read it now.
    std::string peerReads(int count) { return readExact(peer, count); }
};

double secondsSince(ULONGLONG start) { return (GetTickCount64() - start) / 1000.0; }

TEST(HrdExchange, SendsTheCommandFrameAndReturnsTheReplyText) {
    Connection c;
    // The explicit length of 9 keeps the two trailing NULs in the frame; the expected text shows
    // that they are dropped from the reply.
    c.peerSends(replyFrame(std::wstring(L"IC-7300\0\0", 9)));
    std::wstring reply;
    ASSERT_TRUE(hrdExchange(c.client, L"Get Radio", reply));
    EXPECT_EQ(reply, L"IC-7300");
    EXPECT_EQ(c.peerReads(36), buildHrdFrame(L"Get Radio"));
}

TEST(HrdExchange, HeaderOnlyReplyIsAnEmptySuccess) {
    Connection c;
    c.peerSends(replyFrame(L""));
    // Starts with other text so that an empty result proves the reply was overwritten.
    std::wstring reply = L"old";
    ASSERT_TRUE(hrdExchange(c.client, L"Get Context", reply));
    EXPECT_EQ(reply, L"");
}

TEST(HrdExchange, BadSizeFailsWithoutReadingFurther) {
    // One below the 16-byte header, one above 1 MiB, and the largest value the field can hold.
    for (uint32_t size : {15u, 1048577u, 0xFFFFFFFFu}) {
        Connection c;
        c.peerSends(le32(size) + "NEXT");
        std::wstring reply = L"old";
        EXPECT_FALSE(hrdExchange(c.client, L"Get ID", reply)) << size;
        EXPECT_EQ(reply, L"old");
        // What follows the size field is still queued: nothing past it was taken.
        char rest[4] = {};
        EXPECT_EQ(recv(c.client.socket, rest, sizeof rest, 0), 4) << size;
        EXPECT_EQ(std::string(rest, 4), "NEXT") << size;
    }
}

TEST(HrdExchange, PeerClosingInsideTheReplyFails) {
    const std::string whole = replyFrame(L"14074000");
    // Nothing at all, half the size field, the size field alone, the header with two characters,
    // and one byte short of the full 32.
    for (size_t cut : {size_t{0}, size_t{2}, size_t{4}, size_t{20}, whole.size() - 1}) {
        Connection c;
        if (cut > 0) c.peerSends(whole.substr(0, cut));
        // Closes the sending direction only: bytes already queued still arrive before the end of
        // the stream, and the peer can still receive the command.
        shutdown(c.peer, SD_SEND);
        std::wstring reply = L"old";
        EXPECT_FALSE(hrdExchange(c.client, L"[1] get frequency", reply)) << cut;
        EXPECT_EQ(reply, L"old");
    }
}

TEST(HrdExchange, NoWholeReplyWithinTheLimitFails) {
    Connection c;
    // Ten of the 22 bytes, ending inside the second marker; the connection stays open, so it is
    // the limit that must end the wait.
    c.peerSends(replyFrame(L"USB").substr(0, 10));
    std::wstring reply = L"old";
    EXPECT_FALSE(hrdExchange(c.client, L"[1] get mode", reply, 1000));
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    EXPECT_EQ(reply, L"old");
}

TEST(HrdExchange, ClosedSocketFailsAtOnce) {
    Connection c;
    closesocket(c.client.socket);
    std::wstring reply = L"old";
    EXPECT_FALSE(hrdExchange(c.client, L"Get ID", reply));
    EXPECT_EQ(reply, L"old");
    // The handle is already closed, so the destructor must not hand it to closeRigChannel again.
    c.client.socket = INVALID_SOCKET;
}

// The peer sends the reply one byte at a time from a thread of its own, every gap well inside the
// limit; only the whole reply counts.
struct Trickle {
    std::thread thread;
    std::atomic<int> sent{0};

    Trickle(SOCKET peer, const std::string& bytes, DWORD gapMs, HANDLE end) {
        // Started in the body, when sent is already initialised; the thread has its own copy of
        // bytes but writes to this object's counter.
        thread = std::thread(
            [this, peer, bytes, gapMs, end] { trickle(peer, bytes, gapMs, end, sent); });
    }
    // Joins before the counter is destroyed, since the thread may still be using it.
    ~Trickle() { thread.join(); }
};

TEST(HrdExchange, ReplyTrickledPastTheLimitFailsAtTheLimit) {
    Connection c;
    const std::string whole = replyFrame(L"14074000");  // 32 bytes, 16 s at 0.5 s each
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool ok = true;
    double took = 0;
    int sentByThen = 0;
    {
        Trickle trickle(c.peer, whole, 500, end);
        std::wstring reply = L"old";
        const ULONGLONG start = GetTickCount64();
        ok = hrdExchange(c.client, L"[1] get frequency", reply, 2000);
        EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
        took = secondsSince(start);
        sentByThen = trickle.sent.load();
        EXPECT_EQ(reply, L"old");
        // Set before the scope ends, because the destructor of trickle joins the thread; the
        // handle is closed only after that join.
        SetEvent(end);
    }
    CloseHandle(end);
    EXPECT_FALSE(ok);
    // Bytes kept coming, so no single receive waited long: the limit is on the whole reply.
    EXPECT_GE(sentByThen, 2);
    // At one byte every 0.5 s, a limit of 2 s leaves most of the 32 bytes unsent.
    EXPECT_LT(sentByThen, static_cast<int>(whole.size()));
    // The lower bound allows for the coarse steps of GetTickCount64; the upper one stays below the
    // 16 s the whole reply would take.
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 12.0);
}

TEST(HrdExchange, ReplyTrickledWithinTheLimitIsOneReply) {
    Connection c;
    const std::string whole = replyFrame(L"7074000");
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::wstring reply;
    {
        // 30 bytes at 10 ms each need about 0.3 s, far inside the 30 s limit.
        Trickle trickle(c.peer, whole, 10, end);
        EXPECT_TRUE(hrdExchange(c.client, L"[1] get frequency", reply, 30000));
    }
    CloseHandle(end);
    EXPECT_EQ(reply, L"7074000");
}

TEST(HrdExchange, StopEndsTheWaitForAReplyAtOnce) {
    Connection c;
    std::thread stopper([&c] {
        Sleep(300);
        SetEvent(c.stop);
    });
    std::wstring reply = L"old";
    const ULONGLONG start = GetTickCount64();
    const bool ok = hrdExchange(c.client, L"[1] get mode", reply, 60000);
    const int error = WSAGetLastError();  // before anything else can overwrite it
    const double took = secondsSince(start);
    // Joined before the checks: the thread uses c, and destroying a joinable std::thread would end
    // the process.
    stopper.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, WSAEINTR);
    EXPECT_EQ(reply, L"old");
    // Far below the 60 s limit, so a pass means that the stop ended the wait and not the time-out.
    EXPECT_LT(took, 20.0);
}

TEST(HrdExchange, StopEndsAConnectThatGetsNoAnswer) {
    const Winsock winsock;
    {
        Unanswered target;
        HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        RigChannel channel;
        int error = 0;
        // Asserted before the thread starts, so a failure returns with no thread left to join.
        ASSERT_TRUE(openRigChannel(channel, stop, error));
        std::thread stopper([stop] {
            Sleep(300);
            SetEvent(stop);
        });
        const ULONGLONG start = GetTickCount64();
        const RigWait outcome = connectRigChannel(channel, target.address, 60000, error);
        const double took = secondsSince(start);
        stopper.join();
        // Closed only after the join, as the stopper still needs the event until then.
        closeRigChannel(channel);
        CloseHandle(stop);
        EXPECT_EQ(static_cast<int>(outcome), static_cast<int>(RigWait::kStopped));
        EXPECT_LT(took, 20.0);
    }
}

}  // namespace
