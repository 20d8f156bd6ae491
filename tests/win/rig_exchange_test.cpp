// One exchange of each rig control program (HRD's frames, rigctld's lines, FLRig's calls over
// HTTP) on a real loopback connection, in one table: a reply trickled within the limit, one
// trickled past it, a stop while the reply is awaited; and FLRig's fresh connection per call
// when it is refused, never answered or stopped, and its one more try on a kept connection that
// the server closed while it stood idle; and the rig-program table that picks each program.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sources/rig/flex/flex_exchange_win.h"
#include "sources/rig/flrig/flrig_exchange_win.h"
#include "sources/rig/hrd/hrd_exchange_win.h"
#include "sources/rig/rig_link_win.h"
#include "sources/rig/rig_programs_win.h"
#include "sources/rig/rigctld/rigctld_exchange_win.h"
#include "tests/win/loopback_peers.h"

namespace {

constexpr int64_t kHertz = 14074000;

std::string le32(uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return out;
}

std::string hrdReply() {
    std::string body;
    for (const char c : std::to_string(kHertz)) {
        body.push_back(c);
        body.push_back('\0');
    }
    return le32(static_cast<uint32_t>(16 + body.size())) + le32(0x1234ABCDu) + le32(0xABCD1234u) +
           le32(0) + body;
}

std::string flrigBody() {
    return "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param><value><i4>" +
           std::to_string(kHertz) + "</i4></value></param></params></methodResponse>";
}

// Kept for the next call, as FLRig's own server does.
std::string flrigReply() {
    const std::string body = flrigBody();
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What one exchange came to, the same for every program.
struct Outcome {
    bool answered = false;
    std::string why;  // with the socket error's text when there was one
};

Outcome hrdOnce(RigLink& link, DWORD limitMs) {
    std::wstring reply;
    const bool ok = hrdExchange(link.channel, L"[1] get frequency", reply, limitMs);
    const int error = WSAGetLastError();
    return {ok && reply == std::to_wstring(kHertz), ok ? std::string() : rigSocketErrorText(error)};
}

Outcome rigctldOnce(RigLink& link, DWORD limitMs) {
    RigctldReply reply;
    std::string why;
    const RigctldExchange outcome = rigctldExchange(link.channel, kRigctldFrequencyCommand,
                                                    readRigctldFrequency, reply, why, limitMs);
    return {outcome == RigctldExchange::kWhole && reply.kind == RigctldReplyKind::kValue &&
                reply.hertz == kHertz,
            why};
}

Outcome flrigOnce(RigLink& link, DWORD limitMs) {
    FlrigReply reply;
    std::string why;
    const FlrigCall outcome = flrigCall(link, "rig.get_vfo", reply, why, limitMs);
    int64_t hertz = 0;
    return {outcome == FlrigCall::kAnswered && flrigHertz(reply, hertz) && hertz == kHertz, why};
}

struct Program {
    const char* name;
    Outcome (*exchange)(RigLink& link, DWORD limitMs);
    std::string reply;  // the whole answer to the one command, as the peer sends it
};

const Program kPrograms[] = {
    {"HRD", hrdOnce, hrdReply()},
    {"rigctld", rigctldOnce, std::to_string(kHertz) + "\n"},
    {"FLRig", flrigOnce, flrigReply()},
};

// Reads what the client sent until the end of one FLRig request (headers and their body), so
// that the peer never closes with a request unread, which would reset the connection.
void readFlrigRequest(SOCKET peer) {
    std::string got;
    char chunk[1024];
    for (;;) {
        const size_t headerEnd = got.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            const size_t at = got.find("Content-Length: ");
            const size_t length = at == std::string::npos ? 0 : std::stoul(got.substr(at + 16));
            if (got.size() >= headerEnd + 4 + length) return;
        }
        const int n = recv(peer, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        got.append(chunk, static_cast<size_t>(n));
    }
}

// The server's end of the connection, as a server that drops it does; the socket itself is
// closed with the server.
void endConnection(SOCKET peer) { shutdown(peer, SD_BOTH); }

// A loopback listener that hands each connection, in turn, to serve (with its number) on a
// thread of its own; a connection serve leaves open is closed at the end. end is set when the
// row is over and ends every wait of serve's.
struct Server {
    using Serve = std::function<void(SOCKET peer, int number, HANDLE end)>;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = bindLoopback(listener);
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> accepted{0};
    std::mutex mutex;
    std::vector<SOCKET> open;
    std::thread thread;

    explicit Server(Serve serve) {
        listen(listener, 4);
        thread = std::thread([this, serve] {
            while (WaitForSingleObject(end, 0) == WAIT_TIMEOUT) {
                fd_set readable;
                FD_ZERO(&readable);
                FD_SET(listener, &readable);
                timeval tick = {0, 100000};
                if (select(0, &readable, nullptr, nullptr, &tick) != 1) continue;
                const SOCKET peer = accept(listener, nullptr, nullptr);
                if (peer == INVALID_SOCKET) continue;
                DWORD timeout = 10000;
                setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                           sizeof timeout);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    open.push_back(peer);
                }
                serve(peer, accepted++, end);
            }
        });
    }

    ~Server() {
        SetEvent(end);
        thread.join();
        for (SOCKET peer : open) closesocket(peer);
        closesocket(listener);
        CloseHandle(end);
    }
};

// A link connected to the server, as the poller's set-up leaves it; stop is the worker's event.
struct Client {
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    RigLink link;

    Client(const sockaddr_in& address, bool connect) {
        link.address = address;
        link.host = "127.0.0.1";
        link.port = ntohs(address.sin_port);
        int error = 0;
        EXPECT_TRUE(openRigChannel(link.channel, stop, error)) << error;
        if (connect) {
            EXPECT_EQ(static_cast<int>(connectRigChannel(link.channel, address, 10000, error)),
                      static_cast<int>(RigWait::kDone))
                << error;
        }
    }
    ~Client() {
        closeRigChannel(link.channel);
        CloseHandle(stop);
    }

    // Sets the stop event after delayMs from a thread of its own, as a stop of the worker does.
    std::thread stopAfter(DWORD delayMs) {
        return std::thread([this, delayMs] {
            Sleep(delayMs);
            SetEvent(stop);
        });
    }
};

double secondsSince(ULONGLONG start) { return (GetTickCount64() - start) / 1000.0; }

// Each program's exchange, whatever it speaks, keeps the same limits: the whole reply within the
// limit, bytes coming now and then or not; a stop ends the wait at once.
TEST(RigExchange, TrickledRepliesAndAStopInEveryProgram) {
    const Winsock winsock;
    enum class Row { kTrickledWithin, kTrickledPast, kStopped };
    const struct {
        const char* name;
        Row row;
        DWORD gapMs;    // between the reply's bytes
        DWORD limitMs;  // the exchange's reply limit
    } rows[] = {
        {"trickled within the limit", Row::kTrickledWithin, 10, 30000},
        // Bytes keep coming, every gap well inside the limit; the whole would take many seconds.
        {"trickled past the limit", Row::kTrickledPast, 500, 2000},
        {"stopped while the reply is awaited", Row::kStopped, 0, 60000},
    };
    for (const Program& program : kPrograms) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(program.name) + ": " + row.name);
            std::atomic<int> sent{0};
            Server server([&](SOCKET peer, int, HANDLE end) {
                if (row.row == Row::kStopped) return;  // never answers
                // The reply begins once the command has begun to arrive.
                char first = 0;
                if (recv(peer, &first, 1, 0) != 1) return;
                trickle(peer, program.reply, row.gapMs, end, sent);
            });
            Client client(server.address, true);
            std::thread stopper;
            if (row.row == Row::kStopped) stopper = client.stopAfter(300);
            const ULONGLONG start = GetTickCount64();
            const Outcome outcome = program.exchange(client.link, row.limitMs);
            const double took = secondsSince(start);
            const int sentByThen = sent.load();
            if (stopper.joinable()) stopper.join();
            switch (row.row) {
                case Row::kTrickledWithin:
                    EXPECT_TRUE(outcome.answered) << outcome.why;
                    break;
                case Row::kTrickledPast:
                    EXPECT_FALSE(outcome.answered);
                    EXPECT_NE(outcome.why.find(rigSocketErrorText(WSAETIMEDOUT)), std::string::npos)
                        << outcome.why;
                    // Only the whole reply's limit ended it, while bytes were still coming.
                    EXPECT_GE(sentByThen, 2);
                    EXPECT_LT(sentByThen, static_cast<int>(program.reply.size()));
                    EXPECT_GE(took, 1.9);
                    EXPECT_LT(took, 12.0);
                    break;
                case Row::kStopped:
                    EXPECT_FALSE(outcome.answered);
                    EXPECT_NE(outcome.why.find(rigSocketErrorText(WSAEINTR)), std::string::npos)
                        << outcome.why;
                    // Long before the 60 s limit, however slow the machine.
                    EXPECT_LT(took, 20.0);
                    break;
            }
        }
    }
}

// A server that ends the connection after each answer makes every call connect afresh; that
// connect is held to the call's limit and ended by a stop like every other wait.
TEST(RigExchange, FlrigFreshConnectionPerCallRefusedUnansweredOrStopped) {
    const Winsock winsock;
    const Unanswered unanswered;
    const struct {
        const char* name;
        sockaddr_in address;
        DWORD stopAfterMs;  // 0: no stop
        DWORD limitMs;
        int error;
        double least;
        double most;
    } rows[] = {
        {"refused", refusedAddress(), 0, 60000, WSAECONNREFUSED, 0.0, 20.0},
        {"never answered", unanswered.address, 0, 2000, WSAETIMEDOUT, 1.9, 12.0},
        {"stopped", unanswered.address, 300, 60000, WSAEINTR, 0.0, 20.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Client client(row.address, false);
        client.link.spent = true;
        std::thread stopper;
        if (row.stopAfterMs) stopper = client.stopAfter(row.stopAfterMs);
        const ULONGLONG start = GetTickCount64();
        const Outcome outcome = flrigOnce(client.link, row.limitMs);
        const double took = secondsSince(start);
        if (stopper.joinable()) stopper.join();
        EXPECT_FALSE(outcome.answered);
        EXPECT_EQ(outcome.why, "\"rig.get_vfo\"" + rigSocketErrorText(row.error));
        EXPECT_GE(took, row.least);
        EXPECT_LT(took, row.most);
    }
}

// A kept connection that the server closed while it stood idle is tried once more on a fresh
// one before the call counts as failed; a connection that never carried an answer is not.
TEST(RigExchange, FlrigCallOnAConnectionClosedWhileIdleGoesOnceMoreOnAFreshOne) {
    const Winsock winsock;
    enum class Then { kAnswers, kClosesToo };
    const struct {
        const char* name;
        bool answeredBefore;  // the connection carried one call before the server closed it
        Then fresh;           // what the next connection does with the call
        bool answered;
        int connections;
    } rows[] = {
        {"reused, answered on a fresh connection", true, Then::kAnswers, true, 2},
        {"reused, the fresh connection closed too", true, Then::kClosesToo, false, 2},
        {"never answered on, closed", false, Then::kAnswers, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HANDLE idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        Server server([&](SOCKET peer, int number, HANDLE) {
            if (number == 0) {
                if (row.answeredBefore) {
                    readFlrigRequest(peer);
                    const std::string reply = flrigReply();
                    send(peer, reply.data(), static_cast<int>(reply.size()), 0);
                    // Closed once the answer has been read, while the link stands idle.
                    WaitForSingleObject(idle, 10000);
                } else {
                    readFlrigRequest(peer);
                }
                endConnection(peer);
                return;
            }
            readFlrigRequest(peer);
            if (row.fresh == Then::kClosesToo) {
                endConnection(peer);
                return;
            }
            const std::string reply = flrigReply();
            send(peer, reply.data(), static_cast<int>(reply.size()), 0);
        });
        Client client(server.address, true);
        if (row.answeredBefore) {
            const Outcome first = flrigOnce(client.link, 30000);
            ASSERT_TRUE(first.answered) << first.why;
            ASSERT_FALSE(client.link.spent);
            SetEvent(idle);
            // The close has come in before the next call goes out, as after an idle interval.
            char byte = 0;
            const ULONGLONG deadline = GetTickCount64() + 10000;
            while (recv(client.link.channel.socket, &byte, 1, MSG_PEEK) != 0 &&
                   GetTickCount64() < deadline) {
                Sleep(20);
            }
        }
        const Outcome outcome = flrigOnce(client.link, 30000);
        EXPECT_EQ(outcome.answered, row.answered) << outcome.why;
        if (!row.answered) {
            EXPECT_EQ(outcome.why, "\"rig.get_vfo\" (the connection was closed)");
        }
        // Give a further connect, which must not come, the time to show.
        Sleep(300);
        EXPECT_EQ(server.accepted.load(), row.connections);
        CloseHandle(idle);
    }
}

// Each stored program value finds its own program's steps; any other value finds HRD's, as the
// settings read it.
TEST(RigExchange, EveryProgramIsARowOfTheTable) {
    const struct {
        int32_t stored;
        RigProgram program;
        const RigSteps* steps;
    } rows[] = {
        {kRigProgramHrd, kRigProgramHrd, &kHrdSteps},
        {kRigProgramRigctld, kRigProgramRigctld, &kRigctldSteps},
        {kRigProgramFlrig, kRigProgramFlrig, &kFlrigSteps},
        {kRigProgramFlex, kRigProgramFlex, &kFlexSteps},
        {-1, kRigProgramHrd, &kHrdSteps},
        {kRigProgramCount, kRigProgramHrd, &kHrdSteps},
    };
    for (const auto& row : rows) {
        const RigProgramRow& found = rigProgramRow(row.stored);
        EXPECT_EQ(found.program, row.program) << row.stored;
        EXPECT_EQ(found.steps, row.steps) << row.stored;
        ASSERT_NE(found.steps, nullptr);
        // Polled (a set-up and a poll) or pushing (followed), never both or neither.
        const bool polled = found.steps->setUp != nullptr && found.steps->poll != nullptr;
        const bool pushing = found.steps->follow != nullptr;
        EXPECT_NE(polled, pushing) << row.stored;
        EXPECT_EQ(found.steps->setUp == nullptr, found.steps->poll == nullptr) << row.stored;
    }
    for (int32_t program = 0; program < kRigProgramCount; ++program)
        EXPECT_EQ(kRigProgramRows[program].program, program);
}

}  // namespace
