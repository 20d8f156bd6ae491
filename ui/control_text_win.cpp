// The control primitives every part of the window shares: text, checks and combo selections.
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "ui/control_text_win.h"

void setControlText(HWND control, const std::wstring& text) {
    if (control != nullptr) SetWindowTextW(control, text.c_str());
}

std::wstring readWindowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, buffer.data(), length + 1);
    return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

void setChecked(HWND box, bool checked) {
    if (box != nullptr && checked) SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
}

bool isChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

int readIntervalCombo(HWND combo) {
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return kFallbackInterval;
    const LRESULT seconds = SendMessageW(combo, CB_GETITEMDATA, index, 0);
    return seconds > 0 ? static_cast<int>(seconds) : kFallbackInterval;
}

int readChoiceCombo(HWND combo) {
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return index > 0 ? static_cast<int>(index) : 0;
}
