// The WSJT-X listener's status line reaches the window through one waiting message at most, however
// often it changes, and the window reads the newest line with the run that wrote it.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sources/wsjtx/wsjtx_receiver_win.h"
#include "system/window_messages_win.h"

namespace {

// WM_WSJTX_STATE messages waiting for the window, each taken off the queue.
int takeWaiting(HWND window) {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_WSJTX_STATE, WM_WSJTX_STATE, PM_REMOVE)) ++count;
    return count;
}

TEST(WsjtxStatusLine, AFloodOfLinesLeavesOneMessageWaiting) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    WsjtxStatusLine status;
    for (int i = 0; i < 20000; ++i) {
        const WsjtxLine line{i % 2 ? WsjtxState::kClosed : WsjtxState::kHeard,
                             L"WSJT-X " + std::to_wstring(i)};
        tellWsjtxLine(status, window, line, 7);
    }
    EXPECT_EQ(takeWaiting(window), 1);

    // The window reads the newest line, and the next change posts again.
    uint32_t run = 0;
    WsjtxLine shown = takeWsjtxLine(status, run);
    EXPECT_EQ(shown.detail, L"WSJT-X 19999");
    EXPECT_EQ(shown.state, WsjtxState::kClosed);
    EXPECT_EQ(run, 7u);
    tellWsjtxLine(status, window, WsjtxLine{WsjtxState::kStopped, std::wstring()}, 8);
    tellWsjtxLine(status, window, WsjtxLine{WsjtxState::kListening, L"group 239.255.0.1:2237"}, 9);
    EXPECT_EQ(takeWaiting(window), 1);
    // One message stands for a stopped run's line and the next run's: the newest line's own run.
    shown = takeWsjtxLine(status, run);
    EXPECT_EQ(shown.detail, L"group 239.255.0.1:2237");
    EXPECT_EQ(run, 9u);
    DestroyWindow(window);
}

TEST(WsjtxStatusLine, AMessageThatCouldNotBePostedIsNotWaitedFor) {
    WsjtxStatusLine status;
    // No window: nothing is posted, and nothing is marked as waiting.
    tellWsjtxLine(status, nullptr, WsjtxLine{WsjtxState::kHeard, L"WSJT-X"}, 1);
    EXPECT_FALSE(status.pending.load());
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    tellWsjtxLine(status, window, WsjtxLine{WsjtxState::kClosed, L"WSJT-X"}, 1);
    EXPECT_EQ(takeWaiting(window), 1);
    DestroyWindow(window);
}

}  // namespace
