// The rig poller's host lookup: a name found through the system's lookup, a stop that ends the
// wait before any lookup starts, and, with a resolver that blocks until the test lets it go
// (a name server that does not answer), what stays outstanding: one lookup per name, shared by
// later asks, at most four in the process, and every thread gone once the resolver returns.
#include "sources/rig/host_lookup_win.h"

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sources/rig/host_lookup_table.h"
#include "tests/win/winsock_session.h"

namespace {

// The name server the blocking resolver stands for; lives as long as the process, since a
// lookup thread may still be on its way out of it when a test ends.
struct NameServer {
    std::mutex mutex;
    std::condition_variable changed;
    bool answering = false;
    int error = 0;
    uint32_t address = 0;
    int asked = 0;
    int answered = 0;
    std::vector<std::wstring> names;
    // The threads that asked, held open so that a test can wait for each one's end itself:
    // the process's thread count also moves with threads that are none of the lookup's.
    std::vector<HANDLE> threads;
};
NameServer& nameServer() {
    static NameServer* server = new NameServer;
    return *server;
}

int blockingResolver(const std::wstring& name, in_addr& address) {
    NameServer& server = nameServer();
    std::unique_lock<std::mutex> lock(server.mutex);
    ++server.asked;
    server.names.push_back(name);
    server.threads.push_back(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
    server.changed.notify_all();
    server.changed.wait(lock, [&server] { return server.answering; });
    ++server.answered;
    if (server.error == 0) address.s_addr = server.address;
    return server.error;
}

int asked() {
    std::lock_guard<std::mutex> lock(nameServer().mutex);
    return nameServer().asked;
}

void answer(bool answering, int error = 0, uint32_t address = 0) {
    NameServer& server = nameServer();
    std::lock_guard<std::mutex> lock(server.mutex);
    server.answering = answering;
    server.error = error;
    server.address = address;
    server.changed.notify_all();
}

// Polls until the condition holds; bounded, so that a broken lookup fails the test instead of
// hanging it.
bool within(DWORD milliseconds, const std::function<bool()>& condition) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() > end) return false;
        Sleep(10);
    }
    return true;
}

size_t threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    size_t count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

struct Lookup {
    HostLookup outcome = HostLookup::kStopped;
    in_addr address = {};
    int error = 0;
};

Lookup lookUp(const std::wstring& name, HANDLE stop, DWORD timeoutMs) {
    Lookup result;
    result.address.s_addr = htonl(0x0A000001);
    result.outcome = lookUpIpv4(name, stop, timeoutMs, result.address, result.error, blockingResolver);
    return result;
}

class BlockedLookup : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(outstandingHostLookups(), 0u);
        NameServer& server = nameServer();
        std::lock_guard<std::mutex> lock(server.mutex);
        server.answering = false;
        server.asked = server.answered = 0;
        server.names.clear();
        for (HANDLE thread : server.threads) CloseHandle(thread);
        server.threads.clear();
        stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(stop, nullptr);
        threadsAtStart = threadsOfThisProcess();
    }
    void TearDown() override {
        answer(true, WSAHOST_NOT_FOUND);
        EXPECT_TRUE(within(30000, [] { return outstandingHostLookups() == 0; }));
        // Every lookup thread of the test has ended, so the next test counts from a still base.
        const size_t start = threadsAtStart;
        EXPECT_TRUE(within(30000, [start] { return threadsOfThisProcess() <= start; }));
        CloseHandle(stop);
    }
    Winsock winsock;
    HANDLE stop = nullptr;
    size_t threadsAtStart = 0;
};

TEST(HostLookup, LocalhostIsFoundAsLoopback) {
    Winsock winsock;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    in_addr address = {};
    int error = -1;
    EXPECT_EQ(lookUpIpv4(L"localhost", stop, kHostLookupMilliseconds, address, error),
              HostLookup::kFound);
    EXPECT_EQ(ntohl(address.s_addr), 0x7F000001u);
    CloseHandle(stop);
}

TEST(HostLookup, AStopEndsItBeforeAnyLookup) {
    Winsock winsock;
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    in_addr address = {};
    address.s_addr = htonl(0x0A000001);
    int error = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(lookUpIpv4(L"localhost", stop, 60000, address, error), HostLookup::kStopped);
    EXPECT_LT(GetTickCount64() - start, 30000u);
    // Nothing was written: a stopped lookup has no answer.
    EXPECT_EQ(ntohl(address.s_addr), 0x0A000001u);
    CloseHandle(stop);
}

TEST_F(BlockedLookup, LaterAsksForTheSameNameWaitOnTheOneLookupStillRunning) {
    // Two attempts that give up on a name server that does not answer, as the poller's do.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Lookup late = lookUp(L"shack-pc", stop, 100);
        EXPECT_EQ(late.outcome, HostLookup::kNotFound) << attempt;
        EXPECT_EQ(late.error, WSAETIMEDOUT) << attempt;
        EXPECT_EQ(ntohl(late.address.s_addr), 0x0A000001u) << attempt;
    }
    EXPECT_TRUE(within(10000, [] { return asked() == 1; }));
    EXPECT_EQ(outstandingHostLookups(), 1u);

    // A third waits long enough and has the answer of that same lookup.
    Lookup third;
    EXPECT_EQ(hostLookupWaiters(), 0);
    std::thread waiter([&] { third = lookUp(L"Shack-PC", stop, 60000); });
    EXPECT_TRUE(within(10000, [] { return hostLookupWaiters() == 1; }));
    answer(true, 0, htonl(0xC0A80114));
    waiter.join();
    EXPECT_EQ(third.outcome, HostLookup::kFound);
    EXPECT_EQ(ntohl(third.address.s_addr), 0xC0A80114u);
    EXPECT_EQ(asked(), 1);
}

TEST_F(BlockedLookup, AStopReturnsAtOnceAndTheNameNoLongerWantedIsLeftToEndByItself) {
    Lookup stopped;
    ULONGLONG returned = 0;
    std::thread waiter([&] {
        stopped = lookUp(L"old-shack", stop, 600000);
        returned = GetTickCount64();
    });
    ASSERT_TRUE(within(10000, [] { return asked() == 1; }));
    const ULONGLONG stoppedAt = GetTickCount64();
    SetEvent(stop);
    waiter.join();
    EXPECT_EQ(stopped.outcome, HostLookup::kStopped);
    // The name server still has not answered: the stop did not wait for it.
    EXPECT_LT(returned - stoppedAt, 5000u);
    EXPECT_EQ(outstandingHostLookups(), 1u);
    EXPECT_EQ(hostLookupWaiters(), 0);

    // The host changed (a Save): the new name has a lookup of its own; the old one runs on.
    ResetEvent(stop);
    const Lookup fresh = lookUp(L"new-shack", stop, 100);
    EXPECT_EQ(fresh.error, WSAETIMEDOUT);
    EXPECT_TRUE(within(10000, [] { return asked() == 2; }));
    EXPECT_EQ(outstandingHostLookups(), 2u);
    {
        std::lock_guard<std::mutex> lock(nameServer().mutex);
        EXPECT_EQ(nameServer().names, (std::vector<std::wstring>{L"old-shack", L"new-shack"}));
    }
    // Answered, each thread ends by itself and nothing is left outstanding.
    answer(true, 0, htonl(0x7F000001));
    EXPECT_TRUE(within(30000, [] { return outstandingHostLookups() == 0; }));
}

TEST_F(BlockedLookup, AtMostFourAreOutstandingAndTheirThreadsEndOnceAnswered) {
    const std::wstring names[] = {L"rig-a", L"rig-b", L"rig-c", L"rig-d"};
    for (const auto& name : names) {
        const Lookup late = lookUp(name, stop, 50);
        EXPECT_EQ(late.error, WSAETIMEDOUT);
    }
    ASSERT_TRUE(within(10000, [] { return asked() == 4; }));
    EXPECT_EQ(outstandingHostLookups(), kMostHostLookups);
    std::vector<HANDLE> threads;
    {
        std::lock_guard<std::mutex> lock(nameServer().mutex);
        threads = nameServer().threads;
    }
    ASSERT_EQ(threads.size(), 4u);
    for (HANDLE thread : threads) {
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    const size_t withFour = threadsOfThisProcess();

    // A fifth name is refused at once, without a thread or a question to the name server.
    const ULONGLONG start = GetTickCount64();
    const Lookup fifth = lookUp(L"rig-e", stop, 60000);
    EXPECT_EQ(fifth.outcome, HostLookup::kTooMany);
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(ntohl(fifth.address.s_addr), 0x0A000001u);
    // A name among the four is still waited on.
    EXPECT_EQ(lookUp(L"rig-c", stop, 50).error, WSAETIMEDOUT);
    EXPECT_EQ(asked(), 4);
    EXPECT_LE(threadsOfThisProcess(), withFour);

    answer(true, WSAHOST_NOT_FOUND);
    EXPECT_TRUE(within(30000, [] { return outstandingHostLookups() == 0; }));
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    }
    {
        std::lock_guard<std::mutex> lock(nameServer().mutex);
        EXPECT_EQ(nameServer().answered, 4);
    }
    // With places free again, the fifth name is looked up.
    EXPECT_EQ(lookUp(L"rig-e", stop, 60000).error, WSAHOST_NOT_FOUND);
    EXPECT_EQ(asked(), 5);
}

// What the program's exit does, WSACleanup, with a lookup still inside Winsock: the lookup's
// own reference keeps Winsock up until the lookup is done.
TEST_F(BlockedLookup, WinsockStaysUpUntilTheLastLookupIsDone) {
    const auto winsockUp = [] {
        const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        const int error = WSAGetLastError();
        if (probe != INVALID_SOCKET) closesocket(probe);
        return probe != INVALID_SOCKET || error != WSANOTINITIALISED;
    };
    // Every reference in the process let go of (earlier tests may keep some), and one taken
    // again: the program's own.
    int held = 0;
    while (WSACleanup() == 0) ++held;
    ASSERT_FALSE(winsockUp());
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);

    EXPECT_EQ(lookUp(L"rig-exit", stop, 50).error, WSAETIMEDOUT);
    ASSERT_TRUE(within(10000, [] { return asked() == 1; }));
    WSACleanup();  // as the program's exit does
    EXPECT_TRUE(winsockUp());
    answer(true, WSAHOST_NOT_FOUND);
    EXPECT_TRUE(within(30000, [] { return outstandingHostLookups() == 0; }));
    EXPECT_TRUE(within(30000, [&] { return !winsockUp(); }));

    for (int i = 0; i < held; ++i) WSAStartup(MAKEWORD(2, 2), &data);
}

TEST_F(BlockedLookup, ANameNotFoundIsLookedUpAgainAtTheNextAsk) {
    answer(true, WSAHOST_NOT_FOUND);
    const Lookup missing = lookUp(L"new-pc", stop, 60000);
    EXPECT_EQ(missing.outcome, HostLookup::kNotFound);
    EXPECT_EQ(missing.error, WSAHOST_NOT_FOUND);
    answer(true, 0, htonl(0xC0A80115));
    const Lookup found = lookUp(L"new-pc", stop, 60000);
    EXPECT_EQ(found.outcome, HostLookup::kFound);
    EXPECT_EQ(ntohl(found.address.s_addr), 0xC0A80115u);
    EXPECT_EQ(asked(), 2);
}

}  // namespace
