// The COM side of OmniRig: a thread of its own, in a single-threaded apartment that pumps
// messages, which connects to OmniRig's automation server, takes its change events, reads one
// radio's properties and hands what it read to the rig poller's thread through a mailbox.
// Any call to OmniRig may hang (it is another program); the poller's thread never waits on
// this thread, and this thread is left behind, still holding the mailbox, until the call
// returns. Win32 only.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "sources/rig/omnirig/omnirig_params.h"
#include "sources/rig/rig_link_win.h"

// What the COM thread tells the poller's thread. Guarded by lock; news is set after each change.
struct OmnirigMailbox {
    // Given at the start, never changed.
    int rig = 1;
    DWORD intervalMs = 2000;
    bool mayStartProgram = true;
    // Set by the poller's thread when it no longer follows: the COM thread lets go of OmniRig.
    HANDLE quit = nullptr;
    HANDLE news = nullptr;  // auto-reset

    std::mutex lock;
    bool connected = false;
    std::wstring radio;
    // Readings since the poller's thread last looked: the newest, and how many there were.
    OmnirigReading reading;
    int readings = 0;
    bool events = false;  // OmniRig takes the change events (else only the interval's reads)
    bool ended = false;
    RigSetUpEnd end = RigSetUpEnd::kFailed;
    std::string why;

    ~OmnirigMailbox();
};

// A new mailbox with its two events; null when Windows gives no event.
std::shared_ptr<OmnirigMailbox> newOmnirigMailbox(int rig, DWORD intervalMs, bool mayStartProgram);

enum class OmnirigStart { kStarted, kBusy, kFailed, kStopped };

// Starts the COM thread on the mailbox once an earlier one has returned from its calls to
// OmniRig, waiting up to waitMs for it: kBusy, and nothing started, when it has not by then;
// kStopped when stop is set first; kFailed when Windows makes no thread.
OmnirigStart startOmnirigThread(const std::shared_ptr<OmnirigMailbox>& mailbox, HANDLE stop,
                                DWORD waitMs);
