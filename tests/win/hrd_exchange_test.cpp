// The HRD frame exchange on a real loopback TCP connection inside this process: the peer's
// bytes are queued before each exchange, so no second thread is needed.
#include "sources/hrd_exchange_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sources/hrd_frame.h"

namespace {

std::string le32(uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return out;
}

std::string replyFrame(const std::wstring& text) {
    std::string body;
    for (wchar_t ch : text) {
        body.push_back(static_cast<char>(ch & 0xFF));
        body.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return le32(static_cast<uint32_t>(16 + body.size())) + le32(kHrdFirstMarker) +
           le32(kHrdSecondMarker) + le32(0) + body;
}

// A connected pair of blocking sockets: client is what the poller holds, peer plays HRD.
struct Connection {
    SOCKET client = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;

    Connection() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        int length = sizeof addr;
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
        listen(listener, 1);
        client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        peer = accept(listener, nullptr, nullptr);
        closesocket(listener);
        DWORD timeout = 2000;
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
    }

    ~Connection() {
        if (client != INVALID_SOCKET) closesocket(client);
        if (peer != INVALID_SOCKET) closesocket(peer);
        WSACleanup();
    }

    void peerSends(const std::string& bytes) {
        ASSERT_EQ(send(peer, bytes.data(), static_cast<int>(bytes.size()), 0),
                  static_cast<int>(bytes.size()));
    }

    // What the client sent, as far as the peer can read it now.
    std::string peerReads(int count) {
        std::string bytes(static_cast<size_t>(count), '\0');
        if (!recvExact(peer, &bytes[0], count)) return std::string();
        return bytes;
    }

    std::string clientReadsRest(int count) {
        std::string bytes(static_cast<size_t>(count), '\0');
        if (!recvExact(client, &bytes[0], count)) return std::string();
        return bytes;
    }
};

TEST(HrdExchange, SendsTheCommandFrameAndReturnsTheReplyText) {
    Connection c;
    c.peerSends(replyFrame(std::wstring(L"IC-7300\0\0", 9)));
    std::wstring reply;
    ASSERT_TRUE(hrdExchange(c.client, L"Get Radio", reply));
    EXPECT_EQ(reply, L"IC-7300");
    EXPECT_EQ(c.peerReads(36), buildHrdFrame(L"Get Radio"));
}

TEST(HrdExchange, HeaderOnlyReplyIsAnEmptySuccess) {
    Connection c;
    c.peerSends(replyFrame(L""));
    std::wstring reply = L"old";
    ASSERT_TRUE(hrdExchange(c.client, L"Get Context", reply));
    EXPECT_EQ(reply, L"");
}

TEST(HrdExchange, BadSizeFailsWithoutReadingFurther) {
    for (uint32_t size : {15u, 1048577u, 0xFFFFFFFFu}) {
        Connection c;
        c.peerSends(le32(size) + "NEXT");
        std::wstring reply = L"old";
        EXPECT_FALSE(hrdExchange(c.client, L"Get ID", reply)) << size;
        EXPECT_EQ(reply, L"old");
        EXPECT_EQ(c.clientReadsRest(4), "NEXT") << size;
    }
}

TEST(HrdExchange, PeerClosingInsideTheReplyFails) {
    const std::string whole = replyFrame(L"14074000");
    for (size_t cut : {size_t{0}, size_t{2}, size_t{4}, size_t{20}, whole.size() - 1}) {
        Connection c;
        if (cut > 0) c.peerSends(whole.substr(0, cut));
        shutdown(c.peer, SD_SEND);
        std::wstring reply = L"old";
        EXPECT_FALSE(hrdExchange(c.client, L"[1] get frequency", reply)) << cut;
        EXPECT_EQ(reply, L"old");
    }
}

TEST(HrdExchange, NoReplyWithinTheReceiveTimeOutFails) {
    Connection c;
    c.peerSends(replyFrame(L"USB").substr(0, 10));
    std::wstring reply = L"old";
    EXPECT_FALSE(hrdExchange(c.client, L"[1] get mode", reply));
    EXPECT_EQ(reply, L"old");
}

TEST(HrdExchange, ClosedSocketFailsAtOnce) {
    Connection c;
    closesocket(c.client);
    const SOCKET closed = c.client;
    c.client = INVALID_SOCKET;
    std::wstring reply = L"old";
    EXPECT_FALSE(hrdExchange(closed, L"Get ID", reply));
    EXPECT_EQ(reply, L"old");
}

TEST(HrdExchange, ConsecutiveRepliesStayInStep) {
    Connection c;
    c.peerSends(replyFrame(L"14074000") + replyFrame(L"Mode: USB"));
    std::wstring first;
    std::wstring second;
    ASSERT_TRUE(hrdExchange(c.client, L"[1] get frequency", first));
    ASSERT_TRUE(hrdExchange(c.client, L"[1] get mode", second));
    EXPECT_EQ(first, L"14074000");
    EXPECT_EQ(second, L"Mode: USB");
}

}  // namespace
