// The diagnostics log "vantrel.log" beside settings.ini: one writer thread appends what any
// thread queues, so no worker ever waits for the disk. Win32 only; the rules are log_rules.h.
#pragma once

#include <string>

// Starts the writer for the log in this folder (with or without a trailing backslash).
void startLog(const std::wstring& folder);
// Writes what is queued and ends the writer; later lines are dropped.
void stopLog();
// Queues one event, stamped with the local time now. Never blocks on the disk; never fails
// the caller. Before startLog and after stopLog it does nothing.
void logEvent(const std::string& utf8Message);
void logEvent(const std::wstring& message);
// The folder the log is written to, with its trailing backslash; empty before startLog.
std::wstring logFolder();
