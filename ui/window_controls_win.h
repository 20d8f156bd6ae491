// What the program keeps of the main window beside its controls. Win32 only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/control_ids.h"
#include "ui/layout_table.h"

constexpr int kLiveRowCount = 11;

// How the window's controls are drawn: the screen's dots per inch that every size is scaled by
// (96 until measured) and the font every control gets. Set on the UI thread before the controls
// are made; the font is made by createUiFont and freed by deleteUiFont.
struct UiLook {
    int dpi = 96;
    HFONT font = nullptr;
};

// What the program keeps of the main window beside its controls, which it finds by their ids
// (control_ids.h) with GetDlgItem.
struct WindowControls {
    HWND window = nullptr;  // the main window, every control's parent
    UiLook look;
    std::vector<HWND> pageControls[kPageCount];
    // Beside each of pageControls, the rig programs it shows for (ControlEntry::rigPrograms).
    std::vector<uint32_t> pagePrograms[kPageCount];
    // The API key fields that show their text (Show pressed), per dashboard page.
    bool corvantaKeyShown = false;
    bool wpKeyShown = false;
    // The rig page's program as its choice showed it last, so that a change knows which
    // program's default port the port field may still hold.
    int rigProgramShown = 0;
};

