// FlexRadio's follow on a real loopback connection: a stop ends it at once whatever it waits on,
// a radio that goes silent after the set-up is lost when its ping goes unanswered, and a change
// the radio pushes reaches the follower while a ping is still unanswered, so without waiting for
// anything the client asks.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text_convert.h"
#include "sources/rig/flex/flex_exchange_win.h"
#include "sources/rig/rig_link_win.h"
#include "tests/win/loopback_peers.h"

namespace {

void sendText(SOCKET peer, const std::string& text) {
    send(peer, text.data(), static_cast<int>(text.size()), 0);
}

// The next command line from the client, or empty when it closed or 10 s passed.
std::string nextCommand(SOCKET peer, std::string& pending) {
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        char chunk[512];
        const int n = recv(peer, chunk, sizeof chunk, 0);
        if (n <= 0) return std::string();
        pending.append(chunk, static_cast<size_t>(n));
    }
}

// "C<seq>|<command>" answered with code 0 and text.
void answer(SOCKET peer, const std::string& command, const std::string& text = std::string()) {
    const size_t bar = command.find('|');
    sendText(peer, "R" + command.substr(1, bar - 1) + "|0|" + text + "\n");
}

// The greeting, one slice and the replies to the set-up's four commands.
bool greetAndSetUp(SOCKET peer, std::string& pending) {
    sendText(peer, "V1.4.0.0\nH1234ABCD\n");
    for (int i = 0; i < 4; ++i) {
        const std::string command = nextCommand(peer, pending);
        if (command.empty()) return false;
        if (i == 0) sendText(peer, "S1234ABCD|slice 0 in_use=1 RF_frequency=14.074000 mode=USB tx=1\n");
        answer(peer, command, command.find("|info") != std::string::npos ? "model=\"FLEX-6600\"" : "");
    }
    return true;
}

// What the follower was told, in order; a radio waits on it to send its next segment only once the
// follower has taken the last, as a busy machine would otherwise join segments sent apart.
struct Told {
    std::mutex mutex;
    std::condition_variable added;
    std::vector<std::string> events;
    void add(const std::string& event) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(event);
        }
        added.notify_all();
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    // Whether event came within 10 s.
    bool waitFor(const std::string& event) {
        std::unique_lock<std::mutex> lock(mutex);
        return added.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(events.begin(), events.end(), event) != events.end();
        });
    }
};

// A loopback radio that serves one connection with serve on a thread of its own; end is set when
// the row is over and ends serve's waits.
struct Radio {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = bindLoopback(listener);
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SOCKET peer = INVALID_SOCKET;
    std::thread thread;

    template <typename Serve>
    explicit Radio(Serve serve) {
        listen(listener, 1);
        thread = std::thread([this, serve] {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener, &readable);
            timeval limit = {10, 0};
            if (select(0, &readable, nullptr, nullptr, &limit) != 1) return;
            peer = accept(listener, nullptr, nullptr);
            if (peer == INVALID_SOCKET) return;
            DWORD timeout = 10000;
            setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                       sizeof timeout);
            serve(peer, end);
            WaitForSingleObject(end, 30000);
        });
    }
    ~Radio() {
        SetEvent(end);
        thread.join();
        if (peer != INVALID_SOCKET) closesocket(peer);
        closesocket(listener);
        CloseHandle(end);
    }
};

struct Followed {
    std::string why;
    RigSetUpEnd end = RigSetUpEnd::kFailed;
    double seconds = 0;
};

Followed followRadio(const Radio& radio, Told& told, HANDLE stop, DWORD stopAfterMs) {
    RigLink link;
    link.address = radio.address;
    int error = 0;
    EXPECT_TRUE(openRigChannel(link.channel, stop, error)) << error;
    EXPECT_EQ(static_cast<int>(connectRigChannel(link.channel, radio.address, 10000, error)),
              static_cast<int>(RigWait::kDone));
    RigFollower follower;
    follower.connected = [&](const RigSession& session) {
        told.add("connected " + wideToUtf8(session.radio));
    };
    follower.changed = [&](const RigReading& reading) {
        told.add("changed " + std::to_string(reading.hertz) + " " + wideToUtf8(reading.mode));
    };
    follower.answered = [&] { told.add("answered"); };
    std::thread stopper;
    if (stopAfterMs) {
        stopper = std::thread([stop, stopAfterMs] {
            Sleep(stopAfterMs);
            SetEvent(stop);
        });
    }
    Followed followed;
    const ULONGLONG start = GetTickCount64();
    kFlexSteps.follow(link, follower, followed.end, followed.why);
    followed.seconds = (GetTickCount64() - start) / 1000.0;
    if (stopper.joinable()) stopper.join();
    closeRigChannel(link.channel);
    return followed;
}

TEST(FlexExchange, AStopEndsTheFollowWhateverItWaitsOn) {
    const Winsock winsock;
    enum class Stage { kGreeting, kSetUp, kFollowing };
    const struct {
        const char* name;
        Stage stage;
        bool connected;
    } rows[] = {
        {"awaiting the greeting", Stage::kGreeting, false},
        {"awaiting the set-up's replies", Stage::kSetUp, false},
        {"following a radio that answers every ping", Stage::kFollowing, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Radio radio([&](SOCKET peer, HANDLE end) {
            std::string pending;
            if (row.stage == Stage::kGreeting) return;
            if (row.stage == Stage::kSetUp) {
                sendText(peer, "V1.4.0.0\nH1234ABCD\n");
                return;
            }
            if (!greetAndSetUp(peer, pending)) return;
            while (WaitForSingleObject(end, 0) == WAIT_TIMEOUT) {
                const std::string command = nextCommand(peer, pending);
                if (command.empty()) return;
                answer(peer, command);
            }
        });
        Told told;
        HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Past the first ping's reply, well inside every limit of the set-up.
        const Followed followed = followRadio(radio, told, stop, row.stage == Stage::kFollowing ? 2000 : 300);
        CloseHandle(stop);
        const std::vector<std::string> events = told.all();
        EXPECT_EQ(!events.empty() && events[0] == "connected FLEX-6600", row.connected);
        // The stop ended it, not a limit of the protocol.
        EXPECT_NE(followed.why.find(rigSocketErrorText(WSAEINTR)), std::string::npos) << followed.why;
        EXPECT_LT(followed.seconds, 20.0);
        if (row.connected) {
            ASSERT_GE(events.size(), 3u);
            EXPECT_EQ(events[1], "changed 14074000 USB");
            EXPECT_EQ(events[2], "answered");
        }
    }
}

TEST(FlexExchange, ARadioSilentAfterTheSetUpIsLostWhenItsPingGoesUnanswered) {
    const Winsock winsock;
    const Radio radio([](SOCKET peer, HANDLE) {
        std::string pending;
        greetAndSetUp(peer, pending);
        // Reads the pings and answers none.
    });
    Told told;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const Followed followed = followRadio(radio, told, stop, 0);
    CloseHandle(stop);
    EXPECT_EQ(followed.why, "no reply to \"ping\" within 5 s");
    EXPECT_EQ(told.all(), (std::vector<std::string>{"connected FLEX-6600", "changed 14074000 USB"}));
    EXPECT_GE(followed.seconds, kFlexPingMilliseconds / 1000.0 - 0.1);
    EXPECT_LT(followed.seconds, 30.0);
}

TEST(FlexExchange, AChangeIsFollowedWhileThePingIsUnanswered) {
    const Winsock winsock;
    Told told;
    const Radio radio([&told](SOCKET peer, HANDLE) {
        std::string pending;
        if (!greetAndSetUp(peer, pending)) return;
        const std::string ping = nextCommand(peer, pending);
        // The change first, split over two segments; the ping's reply only once the follower has
        // told the change, so that it is seen to follow while the ping is unanswered.
        sendText(peer, "S1234ABCD|slice 0 RF_freq");
        Sleep(100);
        sendText(peer, "uency=7.074000 mode=LSB\n");
        if (!told.waitFor("changed 7074000 LSB")) return;
        answer(peer, ping);
        // Then the radio closes the connection.
        if (!told.waitFor("answered")) return;
        shutdown(peer, SD_BOTH);
    });
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const Followed followed = followRadio(radio, told, stop, 0);
    CloseHandle(stop);
    EXPECT_EQ(followed.why, "the connection was closed");
    EXPECT_EQ(told.all(), (std::vector<std::string>{"connected FLEX-6600", "changed 14074000 USB",
                                                    "changed 7074000 LSB", "answered",
                                                    "changed 7074000 LSB"}));
}

// A refused subscription ends the set-up, saying which and with what code.
TEST(FlexExchange, ARefusedSubscriptionEndsTheSetUp) {
    const Winsock winsock;
    const Radio radio([](SOCKET peer, HANDLE) {
        std::string pending;
        sendText(peer, "V1.4.0.0\nH1234ABCD\n");
        const std::string first = nextCommand(peer, pending);
        answer(peer, first);
        const std::string second = nextCommand(peer, pending);
        sendText(peer, "R" + second.substr(1, second.find('|') - 1) + "|500000A3|Invalid\n");
    });
    Told told;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const Followed followed = followRadio(radio, told, stop, 0);
    CloseHandle(stop);
    EXPECT_EQ(static_cast<int>(followed.end), static_cast<int>(RigSetUpEnd::kRefused));
    EXPECT_EQ(followed.why, "the radio refused \"sub tx all\" (error 500000A3)");
    EXPECT_TRUE(told.all().empty());
}

}  // namespace
