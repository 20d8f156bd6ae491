// What the logger receiver's state label says. Platform-free.
#pragma once

#include <string>

#include "system/worker_states.h"

// The label for a receiver state: listening on the typed address, a bind failure (an address or
// port the receiver refuses is named), stopped after an internal failure; any other value reads
// as stopped.
std::wstring loggerStateText(LoggerState state, int port, const std::wstring& typedAddress);

// The label while the demo source runs: datagrams are dropped whatever the receiver does.
extern const wchar_t* const kDemoSourceLoggerText;
