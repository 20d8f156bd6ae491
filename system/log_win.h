// The diagnostics log "vantrel.log" beside settings.ini: one writer thread appends what any
// thread queues, so no worker ever waits for the disk. Win32 only; the rules are log_rules.h.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system/hidden_text.h"
#include "system/log_rules.h"

// The log's state, owned by the program's state. It must live as long as the process: a
// thread that outlives the message loop (an update check still waiting on the network) may
// still log, and finds the writer no longer accepting rather than gone.
struct LogWriter {
    LogQueue queue;
    std::thread thread;
    std::atomic<bool> accepting{false};
    std::wstring folder;
    std::wstring path;
    std::wstring oldPath;
    LogFileState fileState;  // the writer thread's alone once it runs
    // The keys no line may carry: those handed to hideInLog, newest last, and their pieces,
    // swapped whole and read by every logEvent.
    std::mutex secretsLock;
    std::vector<std::string> secretsHanded;
    std::shared_ptr<const SecretPieces> secrets;
};

// Starts the writer for the log in this folder (with or without a trailing backslash); every
// logEvent goes to it from then on.
void startLog(LogWriter& writer, const std::wstring& folder);
// Writes what is queued and ends the writer; later lines are dropped.
void stopLog();
// Keys handed to the log that it keeps hiding: one replaced by Save may still open its dashboard.
constexpr size_t kLogHiddenKeys = 8;
// From now on no line carries a run of these keys (UTF-8) in any form they travel in, nor of
// the last kLogHiddenKeys handed before, nor a URL's query string.
void hideInLog(const std::vector<std::string>& secrets);
// Queues one event, stamped with the local time now. Never blocks on the disk; never fails
// the caller. Before startLog and after stopLog it does nothing.
void logEvent(const std::string& utf8Message);
void logEvent(const std::wstring& message);
// The local time now, as the log stamps its lines.
LogTime localLogTime();
// The folder the log is written to, with its trailing backslash; empty before startLog.
std::wstring logFolder();
