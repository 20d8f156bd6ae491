#include "system/log_win.h"

#include <windows.h>

#include <atomic>
#include <thread>

#include "base/error_text_win.h"
#include "base/text_convert.h"
#include "base/win_handles_win.h"
#include "system/log_rules.h"

namespace {

struct LogWriter {
    LogQueue queue;
    std::thread thread;
    std::atomic<bool> accepting{false};
    std::wstring folder;
    std::wstring path;
    std::wstring oldPath;
    LogFileState fileState;  // the writer thread's alone once it runs
};

LogWriter writer;

HANDLE openForAppend(const std::wstring& path) {
    // Shared for delete too, so that an operator's viewer never stops the turn-over.
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string stamped(const std::string& message) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const LogTime time = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                          now.wMilliseconds};
    return formatLogLine(time, message);
}

std::string lastError() { return describeSystemError(GetLastError()); }

// The file work of one batch; the rules for a full or stuck log are appendLogLines'.
// The file is closed by ops.close, and by its holder when the batch ends any other way.
LogFileOps fileOps(FileHandle& file) {
    LogFileOps ops;
    ops.open = [&file](uint64_t& size, std::string& why) {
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
    ops.turnOver = [](std::string& why) {
        if (MoveFileExW(writer.path.c_str(), writer.oldPath.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        why = lastError();
        return false;
    };
    ops.cutBack = [](std::string& why) {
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

void appendLines(const std::vector<std::string>& lines) {
    FileHandle file;
    appendLogLines(writer.fileState, lines, fileOps(file));
}

void writerThread() {
    for (;;) {
        bool stopping;
        {
            std::unique_lock<std::mutex> lock(writer.queue.mutex);
            writer.queue.wake.wait(lock, [] {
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
        if (!lines.empty()) appendLines(lines);
        if (stopping) return;
    }
}

}  // namespace

void startLog(const std::wstring& folder) {
    if (writer.thread.joinable()) return;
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
    writer.thread = std::thread(writerThread);
    writer.accepting.store(true);
}

void stopLog() {
    writer.accepting.store(false);
    {
        std::lock_guard<std::mutex> lock(writer.queue.mutex);
        writer.queue.stopping = true;
    }
    writer.queue.wake.notify_one();
    if (writer.thread.joinable()) writer.thread.join();
}

void logEvent(const std::string& utf8Message) {
    if (!writer.accepting.load()) return;
    pushLogLine(writer.queue, stamped(utf8Message));
}

void logEvent(const std::wstring& message) { logEvent(wideToUtf8(message)); }

std::wstring logFolder() { return writer.folder; }
