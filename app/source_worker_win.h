// What the program keeps of each source of the source table (app/source_table_win.h): the rows
// by name, the copy of the settings a source was started with, and its worker and state slot.
#pragma once

#include <variant>

#include "app/worker_thread_win.h"
#include "sources/js8call/js8call_listener_win.h"
#include "sources/logger/logger_receiver_win.h"
#include "sources/rig/rig_poller_win.h"
#include "sources/wsjtx/wsjtx_receiver_win.h"
#include "system/source_state_win.h"

// A source's row; also its wParam in WM_SOURCE_STATE. Stop-all goes through the rows backwards.
enum SourceRow : int {
    kSourceLogger = 0,
    kSourceWsjtx = 1,
    kSourceRig = 2,
    kSourceJs8call = 3,
    kSourceDemo = 4,  // the test-mode box
    kSourceCount = 5,
};

// The copy of its settings a source was started with, whichever source it is (the demo source
// reads none).
using SourceSettings = std::variant<std::monostate, LoggerReceiverSettings, WsjtxReceiverSettings,
                                    RigPollerSettings, Js8callListenerSettings>;

// What the program keeps of one source: its thread and stop signal, the slot its state reaches
// the window through, and the settings its running start was given.
struct SourceWorker {
    WorkerThread worker;
    SourceStateSlot state;
    SourceSettings started;
};
