// What the program keeps of the main window beside its controls. Win32 only.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/control_ids.h"

constexpr int kPageCount = 7;
constexpr int kLiveRowCount = 11;

// What the program keeps of the main window beside its controls, which it finds by their ids
// (control_ids.h) with GetDlgItem.
struct WindowControls {
    HWND window = nullptr;  // the main window, every control's parent
    std::vector<HWND> pageControls[kPageCount];
    // The API key fields that show their text (Show pressed), per dashboard page.
    bool corvantaKeyShown = false;
    bool wpKeyShown = false;
};

