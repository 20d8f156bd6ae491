// Owners of Win32 handles that close them when they go out of scope, so that a function can
// return early at each failed step. Win32 only.
#pragma once

#include <windows.h>

// An open registry key.
struct RegistryKey {
    HKEY key = nullptr;

    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (key) RegCloseKey(key);
    }
};

// An open file (CreateFileW's failure value INVALID_HANDLE_VALUE counts as none).
struct FileHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;

    explicit FileHandle(HANDLE h) : handle(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
};
