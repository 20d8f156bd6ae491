// Texts of the live labels, kept apart from the window so that they can be checked natively.
#pragma once

#include <string>

#include "settings/rig_program.h"
#include "sources/rig/rig_state.h"
#include "sources/wsjtx/wsjtx_line.h"
#include "status/station_status.h"
#include "system/worker_states.h"

// Longest label text including its terminator; longer texts are cut to fit.
constexpr size_t kStateTextCapacity = 128;

// The value label text of one Live Status row (0..10): the field as stored, "-" when empty.
std::wstring liveRowText(const StationRecord& status, int row);

// udpStateLabel for a receiver state: listening on the typed address, a bind failure (an
// address or port the receiver refuses is named), stopped after an internal failure; any other
// value reads as stopped.
std::wstring udpStateText(UdpState state, int port, const std::wstring& typedAddress);

// The rig page's state label for a state the poller of program (RigProgram) reported; radio is
// the name the program gave at the set-up, host the host field the poller was started with.
std::wstring rigStateText(int32_t program, RigState state, const std::wstring& radio,
                          const std::wstring& host);

// The WSJT-X listener's status line: where it listens, the program heard (with its version once
// a Heartbeat gave it), that program's Close, an error; cut to fit the label.
std::wstring wsjtxStateText(const WsjtxLine& line);

// udpStateLabel while test mode runs: datagrams are dropped whatever the receiver does.
extern const wchar_t* const kTestModeUdpText;

// A worker's state label (UDP, rig control) once the worker stopped after an internal failure.
extern const wchar_t* const kWorkerFailedText;
// Both "Last post" labels once the Poster stopped after an internal failure.
extern const wchar_t* const kPosterFailedText;

// A target's "Last post" label before its first post.
extern const wchar_t* const kNoPostYetText;
// The WP page's warning line for the URL as typed: the warning while it is plain http to a
// host off this PC, otherwise empty.
extern const wchar_t* const kClearTextKeyWarning;
std::wstring clearTextWarningText(const std::wstring& url);
// The label after a post; a target whose protected key did not load here says so instead,
// until a key is saved.
std::wstring lastPostText(bool succeeded, bool apiKeyLost = false);
