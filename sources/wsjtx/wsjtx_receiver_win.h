// The WsjtxReceiver worker: WSJT-X, JTDX and programs that send the same UDP messages, into the
// station status. Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/worker_signal_win.h"
#include "sources/wsjtx/wsjtx_line.h"
#include "status/station_status.h"

// What the listener is started with, a copy of its own; a change means a new listener.
struct WsjtxReceiverSettings {
    std::wstring address;  // as typed; a dotted IPv4 address, a multicast group joined
    int port = 0;
    // A group's datagrams from other PCs are taken too; without it only this PC's own are.
    bool otherPcs = false;
};

inline bool operator==(const WsjtxReceiverSettings& a, const WsjtxReceiverSettings& b) {
    return a.address == b.address && a.port == b.port && a.otherPcs == b.otherPcs;
}
inline bool operator!=(const WsjtxReceiverSettings& a, const WsjtxReceiverSettings& b) {
    return !(a == b);
}

// The line the listener last asked the window to show. The message says that it changed and
// the window reads the line here, so that text from the network never travels in a message
// that might not be read (the window already gone).
struct WsjtxStatusLine {
    std::mutex mutex;
    WsjtxLine line;
    uint32_t run = 0;  // the listener's run that wrote line
    // A WM_WSJTX_STATE is on its way and the window has not read the line since: further
    // changes need no message of their own, so a sender that flips the line with every
    // datagram cannot fill the window's message queue.
    std::atomic<bool> pending{false};
};

// Keeps the line as the given run's and tells the window, with at most one message waiting.
void tellWsjtxLine(WsjtxStatusLine& status, HWND window, const WsjtxLine& line, uint32_t run);

// For the window: the newest line and the run that wrote it. The waiting mark is cleared
// before the read, so that a change made during it posts a message again.
WsjtxLine takeWsjtxLine(WsjtxStatusLine& status, uint32_t& run);

// WM_WSJTX_STATE: wParam a WsjtxState, lParam the run (ctx.run) that sent it.
struct WsjtxReceiverContext {
    WsjtxReceiverSettings settings;
    WorkerSignal* signal = nullptr;
    uint32_t run = 0;  // what beginWorkerRun gave this start; sent with every report
    StatusStore* status = nullptr;
    HWND window = nullptr;  // told the listener's state with WM_WSJTX_STATE
    WsjtxStatusLine* line = nullptr;
    // While set, messages are received and dropped (test mode feeds the status instead).
    const std::atomic<bool>* testModeOn = nullptr;
};

// Body of the WsjtxReceiver worker thread; runs until the signal's stop or a failed socket.
void wsjtxReceiverThread(WsjtxReceiverContext ctx);
