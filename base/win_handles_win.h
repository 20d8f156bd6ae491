// Owners of Win32 handles that close them when they go out of scope, so that a function can
// return early at each failed step. Win32 only.
#pragma once

#include <windows.h>

// One handle, closed with Close unless it is null or INVALID_HANDLE_VALUE (the two ways the
// opening functions report a failure). Not copyable, so it is closed exactly once.
template <typename Handle, auto Close>
struct ScopedHandle {
    Handle handle = nullptr;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle h) : handle(h) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { reset(); }
    // Closes the handle held and takes another (or none).
    void reset(Handle h = nullptr) {
        if (valid()) Close(handle);
        handle = h;
    }
    bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
};

using RegistryKey = ScopedHandle<HKEY, RegCloseKey>;
using FileHandle = ScopedHandle<HANDLE, CloseHandle>;
// Any other kernel object closed with CloseHandle: mutexes, events, threads.
using KernelHandle = ScopedHandle<HANDLE, CloseHandle>;
