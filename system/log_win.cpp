#include "system/log_win.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "base/win_handles_win.h"
#include "system/log_rules.h"

namespace {

// Where logEvent finds the writer: set by startLog and never cleared, so that a line queued
// after stopLog meets a writer that is no longer accepting instead of none. The writer itself
// is the program's.
std::atomic<LogWriter*> activeWriter{nullptr};

HANDLE openForAppend(const std::wstring& path) {
    // Shared for delete too, so that an operator's viewer never stops the turn-over.
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string stamped(const std::string& message) { return formatLogLine(localLogTime(), message); }

std::string lastError() { return describeSystemError(GetLastError()); }

// The file work of one batch; the rules for a full or stuck log are appendLogLines'.
// The file is closed by ops.close, and by its holder when the batch ends any other way.
LogFileOps fileOps(LogWriter& writer, FileHandle& file) {
    LogFileOps ops;
    ops.open = [&writer, &file](uint64_t& size, std::string& why) {
        file.reset(openForAppend(writer.path));
        if (!file.valid()) {
            why = lastError();
            return false;
        }
        LARGE_INTEGER bytes = {};
        size = GetFileSizeEx(file.handle, &bytes) ? static_cast<uint64_t>(bytes.QuadPart) : 0;
        return true;
    };
    ops.append = [&file](const std::string& line) {
        DWORD written = 0;
        return WriteFile(file.handle, line.data(), static_cast<DWORD>(line.size()), &written,
                         nullptr) &&
               written == line.size();
    };
    ops.close = [&file] { file.reset(); };
    ops.turnOver = [&writer](std::string& why) {
        if (MoveFileExW(writer.path.c_str(), writer.oldPath.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        why = lastError();
        return false;
    };
    ops.cutBack = [&writer](std::string& why) {
        // Write access, not append, because cutting needs it; shared as the appends are.
        const FileHandle cut(CreateFileW(writer.path.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!cut.valid()) {
            why = lastError();
            return false;
        }
        const bool ok = SetEndOfFile(cut.handle) != 0;  // a new handle stands at the start
        if (!ok) why = lastError();
        return ok;
    };
    ops.stamp = stamped;
    return ops;
}

void appendLines(LogWriter& writer, const std::vector<std::string>& lines) {
    FileHandle file;
    appendLogLines(writer.fileState, lines, fileOps(writer, file));
}

void writerThread(LogWriter& writer) {
    for (;;) {
        bool stopping;
        {
            std::unique_lock<std::mutex> lock(writer.queue.mutex);
            writer.queue.wake.wait(lock, [&writer] {
                return writer.queue.stopping || !writer.queue.lines.empty();
            });
            stopping = writer.queue.stopping;
        }
        size_t dropped = 0;
        std::vector<std::string> lines = takeLogLines(writer.queue, dropped);
        if (dropped) {
            lines.insert(lines.begin(), stamped(std::to_string(dropped) +
                                                " log lines dropped: the writer fell behind"));
        }
        if (!lines.empty()) appendLines(writer, lines);
        if (stopping) return;
    }
}

}  // namespace

void startLog(LogWriter& writer, const std::wstring& folder) {
    if (writer.thread.joinable()) return;
    LogWriter* const previous = activeWriter.load();
    if (previous != nullptr && previous != &writer && previous->thread.joinable()) return;
    writer.folder = folder;
    if (!writer.folder.empty() && writer.folder.back() != L'\\' && writer.folder.back() != L'/')
        writer.folder += L'\\';
    writer.path = writer.folder + L"vantrel.log";
    writer.oldPath = writer.path + L".1";
    writer.fileState = LogFileState();
    {
        std::lock_guard<std::mutex> lock(writer.queue.mutex);
        writer.queue.stopping = false;
    }
    writer.thread = std::thread(writerThread, std::ref(writer));
    activeWriter.store(&writer);
    writer.accepting.store(true);
}

void stopLog() {
    LogWriter* const active = activeWriter.load();
    if (active == nullptr) return;
    LogWriter& writer = *active;
    writer.accepting.store(false);
    {
        std::lock_guard<std::mutex> lock(writer.queue.mutex);
        writer.queue.stopping = true;
    }
    writer.queue.wake.notify_one();
    if (writer.thread.joinable()) writer.thread.join();
}

void hideInLog(const std::vector<std::string>& secrets) {
    LogWriter* const writer = activeWriter.load();
    if (writer == nullptr) return;
    // Only the UI thread hands keys; the lock is for the readers.
    const std::lock_guard<std::mutex> lock(writer->secretsLock);
    std::vector<std::string>& handed = writer->secretsHanded;
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        handed.erase(std::remove(handed.begin(), handed.end(), secret), handed.end());
        handed.push_back(secret);
    }
    if (handed.size() > kLogHiddenKeys)
        handed.erase(handed.begin(), handed.end() - static_cast<std::ptrdiff_t>(kLogHiddenKeys));
    writer->secrets = std::make_shared<const SecretPieces>(secretPiecesOf(handed));
}

namespace {

// The part of a message that can reach the file, with room for what hiding shortens, and its
// cut kept visible: hiding costs with the length of the text, which a peer may choose.
std::string cutForHiding(const std::string& message) {
    size_t keep = 4 * kLogMessageBytes;
    if (message.size() <= keep) return message;
    while (keep > 0 && (static_cast<unsigned char>(message[keep]) & 0xC0) == 0x80) --keep;
    return message.substr(0, keep) + "...";
}

}  // namespace

void logEvent(const std::string& utf8Message) {
    LogWriter* const writer = activeWriter.load();
    if (writer == nullptr || !writer->accepting.load()) return;
    std::shared_ptr<const SecretPieces> secrets;
    {
        const std::lock_guard<std::mutex> lock(writer->secretsLock);
        secrets = writer->secrets;
    }
    // Hidden before the line is stamped: its control characters, which a key written as UTF-16
    // is full of, become spaces there.
    std::string message = hideUrlQueries(cutForHiding(utf8Message));
    if (secrets) message = hideSecretRuns(message, *secrets);
    pushLogLine(writer->queue, stamped(message));
}

void logEvent(const std::wstring& message) { logEvent(wideToUtf8(message)); }

LogTime localLogTime() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
            now.wMilliseconds};
}

std::wstring logFolder() {
    const LogWriter* const writer = activeWriter.load();
    return writer != nullptr ? writer->folder : std::wstring();
}
