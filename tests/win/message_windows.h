// A parent for controls in the Win32 tests, which run where there may be no display.
#pragma once

#include <windows.h>

// The parent of every message-only window. Without a display Wine creates no top-level window
// and no child of a message-only one, but controls made in this parent work, and are found in
// it by their ids as in the main window. It is shared by the whole process: a test destroys
// the controls it made, so that the next one finds its own.
inline HWND messageWindowRoot() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
    if (probe == nullptr) return nullptr;
    HWND root = GetAncestor(probe, GA_PARENT);
    DestroyWindow(probe);
    return root;
}
