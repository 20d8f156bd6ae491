// A worker's body that throws, an allocation that cannot be had among them, ends that worker
// only: the failure is logged with the worker's name and the worker's failure callback runs
// on the worker's own thread, while the process goes on.
#include "system/worker_start_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "system/log_win.h"
#include "tests/win/test_files.h"

namespace {

// The log the tests start and stop, kept for the whole run as the program keeps its own.
LogWriter testLog;

// Where the allocation below goes, so that the compiler cannot drop the call as unused.
void* volatile allocationSink = nullptr;

struct ThrowCase {
    const char* name;
    std::function<void()> body;
    const char* logged;  // in the log line; null: the body returns and nothing is logged
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class WorkerFailure : public ::testing::TestWithParam<ThrowCase> {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"vantrel-worker-test\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        DeleteFileW(log().c_str());
    }
    void TearDown() override {
        stopLog();
        DeleteFileW(log().c_str());
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring log() const { return folder + L"vantrel.log"; }
    std::wstring folder;
};

TEST_P(WorkerFailure, IsCaughtLoggedAndShownOnTheWorkersThread) {
    const ThrowCase& c = GetParam();
    startLog(testLog, folder);
    int shown = 0;
    std::thread::id shownOn;
    std::thread thread;
    ASSERT_TRUE(startWorkerThread(thread, L"test worker", c.body, [&] {
        ++shown;
        shownOn = std::this_thread::get_id();
    }));
    const std::thread::id workerId = thread.get_id();
    thread.join();
    stopLog();
    const std::string text = readFile(log());
    if (c.logged == nullptr) {
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(text.find("internal failure"), std::string::npos) << text;
        return;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownOn, workerId);
    const std::string line =
        std::string("Worker stopped after an internal failure: test worker, ") + c.logged;
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkerFailure,
    ::testing::Values(
        ThrowCase{"ReturnsNormally", [] {}, nullptr},
        // A real allocation that cannot be had, not a thrown stand-in.
        ThrowCase{"AllocationFails",
                  [] { allocationSink = ::operator new(static_cast<size_t>(1) << 62); },
                  "out of memory"},
        ThrowCase{"BadAllocThrown", [] { throw std::bad_alloc(); }, "out of memory"},
        ThrowCase{"StandardException", [] { throw std::runtime_error("socket table torn"); },
                  "socket table torn"},
        ThrowCase{"AnythingElse", [] { throw 42; }, "unknown exception"}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

// A failure callback that fails in turn is caught as well; without a callback the failure is
// still caught.
TEST(WorkerStart, FailingOrMissingCallbackStillEndsOnlyTheWorker) {
    std::thread first;
    ASSERT_TRUE(startWorkerThread(first, L"test worker", [] { throw std::bad_alloc(); },
                                  [] { throw std::runtime_error("label gone"); }));
    first.join();
    std::thread second;
    ASSERT_TRUE(startWorkerThread(second, L"test worker", [] { throw 1; }));
    second.join();
    int calls = 0;
    runWorkerBody(L"test worker", [&] { ++calls; }, [&] { calls += 100; });
    EXPECT_EQ(calls, 1);
}

}  // namespace
