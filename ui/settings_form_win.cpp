// The pages as a settings form: filling the fields from settings, reading them back, and the
// buttons that only change the form.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <iterator>
#include <string>

#include "base/trim.h"
#include "settings/dashboards.h"
#include "settings/forward_list.h"
#include "settings/listen_address.h"
#include "settings/rig_program.h"
#include "settings/udp_listeners.h"
#include "settings/settings.h"
#include "sources/pc_addresses_win.h"
#include "ui/control_ids.h"
#include "ui/control_text_win.h"
#include "ui/form_table.h"
#include "ui/live_text.h"
#include "ui/settings_form_win.h"

namespace {

// A key typed in replaces one that did not load; the label then waits for the next post.
void acceptTypedKey(DashboardTarget& saved, HWND lastPostLabel) {
    if (!saved.apiKeyLost || saved.apiKey.empty()) return;
    saved.apiKeyLost = false;
    setControlText(lastPostLabel, kNoPostYetText);
}

void toggleApiKey(HWND window, bool& shown, int editId, int buttonId) {
    HWND edit = GetDlgItem(window, editId);
    SendMessageW(edit, EM_SETPASSWORDCHAR, shown ? static_cast<WPARAM>(L'*') : 0, 0);
    shown = !shown;
    if (edit != nullptr) InvalidateRect(edit, nullptr, TRUE);
    setControlText(GetDlgItem(window, buttonId), shown ? L"Hide" : L"Show");
}

// A number field's value: as its row reads it, else the typed port, or the member's default
// when it is not one.
int32_t readNumberField(HWND window, const FormRow& row) {
    const std::wstring typed = readWindowText(GetDlgItem(window, row.id));
    if (row.readNumber != nullptr) return row.readNumber(typed);
    return portOrDefault(typed, row.member.number(defaultSettings()));
}

std::wstring portText(int port) {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%d", port);
    return buffer;
}

// Each UDP listener's fields that its "Forward to" check reads, and the line it writes; in the
// order of kUdpListenerRows.
struct ForwardFields {
    int forward;
    int check;
    int enable;
    int address;
    int port;
    int32_t Settings::*defaultPort;
};
const ForwardFields kForwardFields[] = {
    {kIdLoggerForward, kIdLoggerForwardCheck, kIdLoggerEnable, kIdLoggerIp, kIdLoggerPort,
     &Settings::loggerPort},
    {kIdWsjtxForward, kIdWsjtxForwardCheck, kIdWsjtxEnable, kIdWsjtxIp, kIdWsjtxPort,
     &Settings::wsjtxPort},
    {kIdJs8callForward, kIdJs8callForwardCheck, kIdJs8callEnable, kIdJs8callIp, kIdJs8callPort,
     &Settings::js8callPort},
};
static_assert(std::size(kForwardFields) == std::size(kUdpListenerRows),
              "one row of fields for each UDP listener");

// Where a listener's fields say it listens; false when its address does not parse (it would
// not start).
bool formListener(HWND window, const ForwardFields& fields, uint32_t& address, int32_t& port) {
    port = portOrDefault(readWindowText(GetDlgItem(window, fields.port)),
                         defaultSettings().*fields.defaultPort);
    return parseListenAddress(
        listenAddressText(readWindowText(GetDlgItem(window, fields.address))), address);
}

// The entries one listener would not use, as its fields and the other listeners' stand: the
// same reading and loop rule the listener applies when it starts, so the page names what the
// log will.
std::wstring forwardCheckText(HWND window, size_t row) {
    const ForwardFields& fields = kForwardFields[row];
    const std::wstring typed = readWindowText(GetDlgItem(window, fields.forward));
    if (trimSpace(typed).empty()) return std::wstring();
    ForwardListener listener;
    // An address that does not parse starts no listener; its entries are still read.
    formListener(window, fields, listener.listenAddress, listener.port);
    for (size_t other = 0; other < std::size(kForwardFields); ++other) {
        const ForwardFields& them = kForwardFields[other];
        OtherListener on{kUdpListenerRows[other].name, 0, 0};
        if (other != row && isChecked(GetDlgItem(window, them.enable)) &&
            formListener(window, them, on.listenAddress, on.port)) {
            listener.others.push_back(on);
        }
    }
    if (forwardRuleNeedsOwnAddresses(listener)) {
        listener.ownAddresses = thisPcAddresses(std::string());
    }
    return forwardRefusalLine(readForwardList(typed, listener));
}

void fillFormFields(HWND window, const Settings& s, bool startWithWindowsOn) {
    for (const FormRow& row : formRows()) {
        const HWND control = GetDlgItem(window, row.id);
        switch (row.kind) {
            case FormKind::CheckBox:
                setChecked(control, row.member.flag(s));
                break;
            case FormKind::Edit:
                setControlText(control, row.member.text(s));
                break;
            case FormKind::Number:
                setControlText(control, portText(row.member.number(s)));
                break;
            case FormKind::IntervalCombo:  // selected when created
            case FormKind::ChoiceCombo:
                break;
        }
    }
    if (s.corvanta.apiKeyLost) {
        setControlText(GetDlgItem(window, kIdCorvantaLastPost), lastPostText(false, true));
    }
    if (s.wp.apiKeyLost) {
        setControlText(GetDlgItem(window, kIdWpLastPost), lastPostText(false, true));
    }
    setControlText(GetDlgItem(window, kIdRigState), s.rigEnabled ? L"Enabled" : L"Disabled");
    setChecked(GetDlgItem(window, kIdStartWithWindows), startWithWindowsOn);
    // The test-mode box (the demo source) is not a setting: it starts unchecked on every run.
}

}  // namespace

void fillSettingsForm(WindowControls& controls, const Settings& settings,
                      bool startWithWindowsOn) {
    fillFormFields(controls.window, settings, startWithWindowsOn);
    controls.rigProgramShown = readChoiceCombo(GetDlgItem(controls.window, kIdRigProgram));
    showClearTextWarning(controls);
    showForwardChecks(controls);
}

std::wstring formLoggerForward(const WindowControls& controls) {
    return trimSpace(readWindowText(GetDlgItem(controls.window, kIdLoggerForward)));
}

void showForwardChecks(const WindowControls& controls) {
    for (size_t row = 0; row < std::size(kForwardFields); ++row) {
        const HWND line = GetDlgItem(controls.window, kForwardFields[row].check);
        const std::wstring text = forwardCheckText(controls.window, row);
        if (readWindowText(line) != text) setControlText(line, text);
    }
}

bool isForwardCheckInput(int id) {
    for (const ForwardFields& fields : kForwardFields) {
        if (id == fields.forward || id == fields.address || id == fields.port) return true;
    }
    return false;
}

bool isForwardCheckBox(int id) {
    for (const ForwardFields& fields : kForwardFields) {
        if (id == fields.enable) return true;
    }
    return false;
}

bool isForwardCheckLine(int id) {
    for (const ForwardFields& fields : kForwardFields) {
        if (id == fields.check) return true;
    }
    return false;
}

std::wstring formLoggerAddress(const WindowControls& controls) {
    return readWindowText(GetDlgItem(controls.window, kIdLoggerIp));
}

int formLoggerPort(const WindowControls& controls) {
    return portOrDefault(readWindowText(GetDlgItem(controls.window, kIdLoggerPort)),
                         defaultSettings().loggerPort);
}

void readSettingsForm(const WindowControls& c, Settings& s) {
    for (const FormRow& row : formRows()) {
        const HWND control = GetDlgItem(c.window, row.id);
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
                row.member.number(s) = readNumberField(c.window, row);
                break;
            case FormKind::IntervalCombo:
                row.member.number(s) = readIntervalCombo(control);
                break;
            case FormKind::ChoiceCombo:
                row.member.number(s) = readChoiceCombo(control);
                break;
        }
    }
    // Not editable: the service's address is built into the program.
    s.corvanta.url = kCorvantaServiceUrl;
    for (PostTarget t : kPostTargets)
        acceptTypedKey(dashboardOf(s, t), GetDlgItem(c.window, kLastPostLabelIds[t]));
}

void showStoredNumbers(const WindowControls& controls, const Settings& settings) {
    for (const FormRow& row : formRows()) {
        if (row.kind != FormKind::Number) continue;
        const HWND control = GetDlgItem(controls.window, row.id);
        const std::wstring stored = portText(row.member.number(settings));
        // Only a field that reads otherwise is written: the others send no change notice.
        if (readWindowText(control) != stored) setControlText(control, stored);
    }
}

void showClearTextWarning(const WindowControls& controls) {
    setControlText(GetDlgItem(controls.window, kIdWpClearText),
                   clearTextWarningText(readWindowText(GetDlgItem(controls.window, kIdWpUrl))));
}

bool handleFormCommand(WindowControls& controls, int id) {
    switch (id) {
        case kIdCorvantaShow:
            toggleApiKey(controls.window, controls.corvantaKeyShown, kIdCorvantaApiKey, id);
            return true;
        case kIdWpShow:
            toggleApiKey(controls.window, controls.wpKeyShown, kIdWpApiKey, id);
            return true;
        case kIdOpenService:
            ShellExecuteW(nullptr, L"open", kCorvantaServiceUrl, nullptr, nullptr, SW_SHOWNORMAL);
            return true;
        default:
            return false;
    }
}

void followRigProgramChoice(WindowControls& controls) {
    const int chosen = readChoiceCombo(GetDlgItem(controls.window, kIdRigProgram));
    const HWND port = GetDlgItem(controls.window, kIdRigPort);
    const std::wstring typed = readWindowText(port);
    const std::wstring next = portAfterProgramChange(controls.rigProgramShown, chosen, typed);
    if (next != typed) setControlText(port, next);
    controls.rigProgramShown = chosen;
}
