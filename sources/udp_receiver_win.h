// The UdpReceiver worker: logger datagrams into the station status. Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "base/worker_signal_win.h"
#include "status/station_status.h"

struct UdpReceiverContext {
    std::wstring address;  // as typed; only a dotted IPv4 address is bound
    int port = 0;
    WorkerSignal* signal = nullptr;
    StatusState* status = nullptr;
    HWND window = nullptr;  // told the receiver's state with WM_UDP_STATE
    std::wstring settingsFilePath;  // the last datagram is dumped beside it
    // While set, datagrams are received and dropped (test mode feeds the status instead).
    const std::atomic<bool>* testModeOn = nullptr;
};

// Body of the UdpReceiver worker thread; runs while the signal's running flag is set.
void udpReceiverThread(UdpReceiverContext ctx);
