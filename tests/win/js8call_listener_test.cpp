// The JS8Call listener's worker on a loopback port: its line as it starts, hears JS8Call and
// stops; what JS8Call sends reaches the station status and what is no message does not; a port
// another program holds is an error and the worker ends by itself. The limits are generous
// time-outs that only a hung worker would reach.
#include "sources/js8call/js8call_listener_win.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/owned_socket_win.h"
#include "sources/js8call/js8_line.h"
#include "tests/win/loopback_peers.h"
#include "tests/win/winsock_session.h"

namespace {

constexpr int kGenerousMilliseconds = 30000;

template <typename Done>
bool eventually(Done done) {
    for (int waited = 0; waited < kGenerousMilliseconds; waited += 10) {
        if (done()) return true;
        Sleep(10);
    }
    return done();
}

// A loopback UDP port nobody holds.
int freeUdpPort() {
    OwnedSocket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    return ntohs(bindLoopback(s.sock).sin_port);
}

void sendTo(int port, const std::string& bytes) {
    OwnedSocket sender(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(port));
    sendto(sender.sock, bytes.data(), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// One listener run on its own thread, with the slot its line goes to.
struct ListenerRun {
    WorkerSignal signal;
    SourceStateSlot slot;
    StatusStore status;
    std::atomic<int> notices{0};
    std::thread thread;

    explicit ListenerRun(int port, const std::wstring& forward = std::wstring()) {
        status.onChanged = [this] { ++notices; };
        Js8callListenerContext ctx;
        ctx.settings = Js8callListenerSettings{L" 127.0.0.1 ", port, forward, false, {}};
        ctx.signal = &signal;
        ctx.status = &status;
        ctx.state = SourceReporter{&slot, nullptr, 3, beginWorkerRun(signal)};
        thread = std::thread(js8callListenerThread, ctx);
    }
    ~ListenerRun() {
        requestWorkerStop(signal);
        if (thread.joinable()) thread.join();
    }
    Js8Line line() {
        const SourceState s = takeSourceState(slot);
        return Js8Line{static_cast<Js8State>(s.state), s.detail};
    }
    bool shows(Js8State state, const std::wstring& detail) {
        return eventually([&] { return line() == Js8Line{state, detail}; });
    }
};

TEST(Js8callListener, HearsJs8callTakesItsMessagesAndStopsOnTheSignal) {
    Winsock winsock;
    const int port = freeUdpPort();
    ListenerRun run(port);
    ASSERT_TRUE(run.shows(Js8State::kListening, L"127.0.0.1:" + std::to_wstring(port)));

    sendTo(port, R"({"params":{"BAND":"40m","DIAL":7078000,"FREQ":7079500,"OFFSET":1500,"_ID":-1},"type":"RIG.FREQ","value":""})");
    EXPECT_TRUE(eventually([&] { return copyStatus(run.status).record.freq == L"7.078"; }));
    EXPECT_TRUE(run.shows(Js8State::kHeard, L"JS8Call"));
    // The notice follows the batch the message came in, after the status was written.
    EXPECT_TRUE(eventually([&] { return run.notices.load() >= 1; }));
    sendTo(port, R"({"params":{"NAME":"JS8Call","VERSION":"2.2.0","_ID":-1},"type":"PING","value":""})");
    EXPECT_TRUE(run.shows(Js8State::kHeard, L"JS8Call 2.2.0"));

    // What is no message, then a logged contact: only the contact's call is taken.
    const uint64_t before = copyStatus(run.status).changeCount;
    sendTo(port, R"({"params":{"DIAL":14078000},"type":"RIG.FREQ")");
    sendTo(port, std::string(17 * 1024, '{'));
    sendTo(port, R"({"params":{"DIAL":"14078000"},"type":"RIG.FREQ"})");
    sendTo(port, R"({"params":{"CALL":"QX7AB"},"type":"LOG.QSO"})");
    EXPECT_TRUE(eventually([&] { return copyStatus(run.status).record.call == L"QX7AB"; }));
    const StatusCopy after = copyStatus(run.status);
    EXPECT_EQ(after.changeCount, before + 1);
    EXPECT_EQ(after.record.freq, L"7.078");
    EXPECT_EQ(after.record.band, L"40m");
    EXPECT_EQ(after.record.mode, L"JS8");
    EXPECT_EQ(run.line(), (Js8Line{Js8State::kHeard, L"JS8Call 2.2.0"}));

    requestWorkerStop(run.signal);
    run.thread.join();
    EXPECT_EQ(run.line(), (Js8Line{Js8State::kStopped, L""}));
}

TEST(Js8callListener, APortHeldElsewhereIsAnErrorAndTheWorkerEndsByItself) {
    Winsock winsock;
    OwnedSocket holder(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const int port = ntohs(bindLoopback(holder.sock).sin_port);
    ListenerRun run(port);
    run.thread.join();
    EXPECT_EQ(run.line(), (Js8Line{Js8State::kError, L"cannot bind 127.0.0.1:" + std::to_wstring(port)}));
    EXPECT_FALSE(run.signal.running.load());
}

}  // namespace
