/*
 * Turns a poller state into the one label text the window shows for it. Texts holding a radio, a
 * host or a refusal pass through fittedStateText; the others are returned as they are.
 */
#include "sources/rig/rig_state_text.h"

#include "settings/rig_program.h"
#include "sources/rig/rig_host.h"
#include "system/worker_states.h"

std::wstring rigStateText(int32_t program, RigState state, const std::wstring& radio,
                          const std::wstring& host) {
    const bool hrd = rigProgramOf(program) == kRigProgramHrd;
    switch (state) {
        case RigState::kConnecting:
            return L"Connecting...";
        case RigState::kConnected:
            // HRD always names a radio; rigctld and FLRig may not.
            if (!hrd && radio.empty()) return L"Connected";
            return fittedStateText(L"Connected \u2014 " + radio);
        case RigState::kNotReachable:
            return std::wstring(rigProgramName(program)) + L" not reachable \u2014 retrying";
        case RigState::kReconnecting:
            return L"Reconnecting...";
        case RigState::kCannotResolve:
            // The name comes from rigHostOf, as in the poller's log line, so label and log name
            // the same host.
            return fittedStateText(L"Error: cannot resolve " + rigHostOf(host).name);
        case RigState::kFailed:
            return kWorkerFailedText;
        case RigState::kRefused:
            return fittedStateText(L"Error: " + radio);
        case RigState::kStopped:
            break;
    }
    // A value outside the enum matches no case and ends here too.
    return L"Stopped";
}
