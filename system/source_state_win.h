// The one way a source tells the window its state: the newest record kept in a slot, and at most
// one message waiting for it. Win32 only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "system/worker_states.h"

// The record a source last wrote. The message only says that it changed (and which row): the
// window reads the record here, so that text from outside never travels in a message that
// might not be read (the window already gone), and a source that changes its state with every
// datagram cannot fill the window's message queue.
struct SourceStateSlot {
    std::mutex mutex;
    SourceState latest;
    // A WM_SOURCE_STATE is on its way and the window has not read the record since.
    std::atomic<bool> pending{false};
};

// What one run of a source reports through; a value copy in the source's context.
struct SourceReporter {
    SourceStateSlot* slot = nullptr;
    HWND window = nullptr;
    int row = 0;       // the source's row of the window's table, sent as wParam
    uint32_t run = 0;  // what beginWorkerRun gave this start; sent as lParam
};

// Keeps the record as this run's and tells the window, with at most one message waiting.
void reportSourceState(const SourceReporter& to, int state, const std::wstring& detail = {});

// For the window: the newest record, with the run that wrote it (which decides, as one message
// may stand for records of a run stopped since and of the one after it). The waiting mark is
// cleared before the read, so that a change made during it posts a message again.
SourceState takeSourceState(SourceStateSlot& slot);
