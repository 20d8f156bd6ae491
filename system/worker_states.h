// The states the workers report (the one record every source reports in, the text of a source
// stopped by an internal failure) and the names of the two dashboard targets, as values the
// platform-free rules (label texts, the Poster, the settings' dashboards) and the window's
// messages share. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The logger receiver's state, as its state label shows it.
enum LoggerState : int {
    kLoggerStopped = 0,
    kLoggerListening = 1,
    kLoggerBindFailed = 2,
    kLoggerFailed = 3,
};

// What every source reports to the window: its own state value (LoggerState, RigState, WsjtxState,
// ...), the text its label names beside the state (a radio, an address, a sender), and the run
// of the source that wrote it, so that a report of a run stopped since is dropped.
struct SourceState {
    int state = 0;
    std::wstring detail;
    uint32_t run = 0;
};

// Longest state label text including its terminator; longer texts are cut to fit.
constexpr size_t kStateTextCapacity = 128;

inline std::wstring fittedStateText(std::wstring text) {
    if (text.size() > kStateTextCapacity - 1) text.resize(kStateTextCapacity - 1);
    return text;
}

// A state label (UDP, rig control, WSJT-X) once its worker stopped after an internal failure.
inline constexpr wchar_t kWorkerFailedText[] = L"Error: stopped after an internal failure";

// The two dashboards a station state is posted to, also their index wherever both are kept.
enum PostTarget : int { kPostCorvanta = 0, kPostWp = 1 };
constexpr int kPostTargetCount = 2;
constexpr PostTarget kPostTargets[kPostTargetCount] = {kPostCorvanta, kPostWp};

// What the "Last post" label of a target shows.
enum PostOutcome : int { kPostFailed = 0, kPostSucceeded = 1 };
