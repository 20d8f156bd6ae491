// A source's state reaches the window through one waiting message at most, however often it
// changes, and the window reads the newest record with the run that wrote it.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "system/source_state_win.h"
#include "system/window_messages_win.h"

namespace {

// WM_SOURCE_STATE messages waiting for the window, each taken off the queue; row is the wParam
// every one of them carried.
int takeWaiting(HWND window, WPARAM& row) {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_SOURCE_STATE, WM_SOURCE_STATE, PM_REMOVE)) {
        row = msg.wParam;
        ++count;
    }
    return count;
}

TEST(SourceStateSlot, AFloodOfRecordsLeavesOneMessageWaiting) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    SourceStateSlot slot;
    SourceReporter reporter{&slot, window, 3, 7};
    for (int i = 0; i < 20000; ++i)
        reportSourceState(reporter, i % 2 ? 2 : 1, L"WSJT-X " + std::to_wstring(i));
    WPARAM row = 0;
    EXPECT_EQ(takeWaiting(window, row), 1);
    EXPECT_EQ(row, 3u);

    // The window reads the newest record, and the next change posts again.
    SourceState shown = takeSourceState(slot);
    EXPECT_EQ(shown.detail, L"WSJT-X 19999");
    EXPECT_EQ(shown.state, 2);
    EXPECT_EQ(shown.run, 7u);
    reportSourceState(SourceReporter{&slot, window, 3, 8}, 4);
    reportSourceState(SourceReporter{&slot, window, 3, 9}, 0, L"group 239.255.0.1:2237");
    EXPECT_EQ(takeWaiting(window, row), 1);
    // One message stands for a stopped run's record and the next run's: the newest record's own
    // run.
    shown = takeSourceState(slot);
    EXPECT_EQ(shown.detail, L"group 239.255.0.1:2237");
    EXPECT_EQ(shown.state, 0);
    EXPECT_EQ(shown.run, 9u);
    DestroyWindow(window);
}

TEST(SourceStateSlot, AMessageThatCouldNotBePostedIsNotWaitedFor) {
    SourceStateSlot slot;
    // No window: nothing is posted, and nothing is marked as waiting.
    reportSourceState(SourceReporter{&slot, nullptr, 1, 1}, 1, L"WSJT-X");
    EXPECT_FALSE(slot.pending.load());
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    reportSourceState(SourceReporter{&slot, window, 1, 1}, 2, L"WSJT-X");
    WPARAM row = 0;
    EXPECT_EQ(takeWaiting(window, row), 1);
    EXPECT_EQ(row, 1u);
    DestroyWindow(window);
}

}  // namespace
