// The pages as a settings form: reading the fields and the buttons that only change the form.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "settings/listen_address.h"
#include "settings/settings.h"
#include "ui/control_ids.h"
#include "ui/form_table_win.h"
#include "ui/live_text.h"
#include "ui/ui_win.h"

std::wstring readWindowText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, buffer.data(), length + 1);
    return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

bool isChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

int readIntervalCombo(HWND combo) {
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return 5;
    const LRESULT seconds = SendMessageW(combo, CB_GETITEMDATA, index, 0);
    return seconds > 0 ? static_cast<int>(seconds) : 5;
}

namespace {

// A key typed in replaces one that did not load; the label then waits for the next post.
void acceptTypedKey(DashboardTarget& saved, HWND lastPostLabel) {
    if (!saved.apiKeyLost || saved.apiKey.empty()) return;
    saved.apiKeyLost = false;
    setControlText(lastPostLabel, kNoPostYetText);
}

void toggleApiKey(TargetControls& controls) {
    SendMessageW(controls.apiKeyEdit, EM_SETPASSWORDCHAR,
                 controls.apiKeyShown ? static_cast<WPARAM>(L'*') : 0, 0);
    controls.apiKeyShown = !controls.apiKeyShown;
    if (controls.apiKeyEdit != nullptr) InvalidateRect(controls.apiKeyEdit, nullptr, TRUE);
    setControlText(controls.showButton, controls.apiKeyShown ? L"Hide" : L"Show");
}

}  // namespace

std::wstring formUdpAddress(const WindowControls& controls) {
    return readWindowText(controls.udpIpEdit);
}

int formUdpPort(const WindowControls& controls) {
    return portOrDefault(readWindowText(controls.udpPortEdit), kDefaultUdpPort);
}

void readSettingsForm(const WindowControls& c, Settings& s) {
    // The rows reach handles through a non-const reference; this walk only reads them.
    WindowControls& handles = const_cast<WindowControls&>(c);
    for (size_t i = 0; i < kFormTableSize; ++i) {
        const FormRow& row = kFormTable[i];
        const HWND control = row.handle(handles);
        switch (row.kind) {
            case FormKind::CheckBox:
                row.member.flag(s) = isChecked(control);
                break;
            case FormKind::Edit: {
                const std::wstring typed = readWindowText(control);
                row.member.text(s) = row.clean != nullptr ? row.clean(typed) : typed;
                break;
            }
            case FormKind::Number:
                row.member.number(s) = portOrDefault(readWindowText(control), row.fallback);
                break;
            case FormKind::IntervalCombo:
                row.member.number(s) = readIntervalCombo(control);
                break;
            case FormKind::Control:
                break;
        }
    }
    // Not editable: the service's address is built into the program.
    s.corvanta.url = kCorvantaServiceUrl;
    acceptTypedKey(s.corvanta, c.corvanta.lastPostLabel);
    acceptTypedKey(s.wp, c.wp.lastPostLabel);
}

void showClearTextWarning(const WindowControls& controls) {
    setControlText(controls.wp.clearTextLabel,
                   clearTextWarningText(readWindowText(controls.wp.urlEdit)));
}

bool handleFormCommand(WindowControls& controls, int id) {
    switch (id) {
        case kIdCorvantaShow:
            toggleApiKey(controls.corvanta);
            return true;
        case kIdWpShow:
            toggleApiKey(controls.wp);
            return true;
        case kIdOpenService:
            ShellExecuteW(nullptr, L"open", kCorvantaServiceUrl, nullptr, nullptr, SW_SHOWNORMAL);
            return true;
        default:
            return false;
    }
}
