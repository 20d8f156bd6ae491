#include "app/start_with_windows_command_win.h"

#include <windows.h>

#include "system/start_with_windows_win.h"

// The check box is an auto check box: its new state is already shown when this runs.
void handleStartWithWindowsCommand(HWND box, HWND owner) {
    if (!box) return;
    const bool on = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (setStartWithWindows(on)) return;
    SendMessageW(box, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
    MessageBoxW(owner,
                L"Windows refused to change the startup setting.\n"
                L"The registry key could not be written.",
                L"Start with Windows", MB_ICONWARNING);
}
