// Builds every control of the main window from the layout table and fills it from Settings.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <string>

#include "app/app_state_win.h"
#include "settings/settings.h"
#include "system/start_with_windows_win.h"
#include "ui/control_ids.h"
#include "ui/layout_table.h"
#include "ui/live_text.h"
#include "ui/ui_win.h"

int scaleForDpi(int value) { return MulDiv(value, uiDpi, 96); }

void refreshDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto getDpiForWindow =
        user32 ? reinterpret_cast<GetDpiForWindowFn>(
                     reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
               : nullptr;
    if (getDpiForWindow != nullptr && IsWindow(window)) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi != 0) {
            uiDpi = static_cast<int>(dpi);
            return;
        }
    }
    HDC dc = GetDC(window);
    if (dc != nullptr) {
        const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(window, dc);
        if (dpi > 0) uiDpi = dpi;
    }
}

void createUiFont() {
    appState.uiFont = CreateFontW(-scaleForDpi(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

namespace {

HWND createControl(HWND parent, DWORD exStyle, const wchar_t* className, const wchar_t* text,
                   DWORD style, int id, int x, int y, int w, int h) {
    HWND control = CreateWindowExW(
        exStyle, className, text, style, scaleForDpi(x), scaleForDpi(y), scaleForDpi(w),
        scaleForDpi(h), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (control != nullptr) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(appState.uiFont), TRUE);
    }
    return control;
}

}  // namespace

HWND createLabel(HWND parent, const wchar_t* text, int x, int y, int w, int h) {
    return createControl(parent, 0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, x, y, w,
                         h);
}

HWND createButton(HWND parent, int id, const wchar_t* text, int x, int y, int w, int h) {
    return createControl(parent, 0, L"BUTTON", text,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, id, x, y, w, h);
}

HWND createCheckbox(HWND parent, int id, const wchar_t* text, int x, int y, int w) {
    return createControl(parent, 0, L"BUTTON", text,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, id, x, y, w, 20);
}

HWND createEdit(HWND parent, int id, int x, int y, int w, int h, DWORD extraStyle) {
    return createControl(parent, WS_EX_CLIENTEDGE, L"EDIT", L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | extraStyle, id, x,
                         y, w, h);
}

HWND createIntervalCombo(HWND parent, int id, int x, int y, int currentSeconds,
                         int minimumSeconds) {
    HWND combo = createControl(parent, 0, L"COMBOBOX", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                               id, x, y, 120, 220);
    if (combo == nullptr) return nullptr;
    const std::vector<IntervalChoice> choices = intervalChoices(minimumSeconds);
    for (const IntervalChoice& choice : choices) {
        const LRESULT index =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text));
        if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, index, choice.seconds);
    }
    SendMessageW(combo, CB_SETCURSEL, intervalSelection(choices, currentSeconds), 0);
    return combo;
}

namespace {

HWND createTabControl(HWND parent, const ControlEntry& entry) {
    HWND tab = createControl(parent, 0, WC_TABCONTROLW, L"",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, entry.id, entry.x, entry.y,
                             entry.width, entry.height);
    if (tab == nullptr) return nullptr;
    for (int i = 0; i < kTabTitleCount; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(kTabTitles[i]);
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    return tab;
}

int intervalSettingFor(int id) {
    switch (id) {
        case kIdCorvantaInterval: return appState.settings.corvanta.intervalSeconds;
        case kIdWpInterval: return appState.settings.wp.intervalSeconds;
        case kIdHrdInterval: return appState.settings.hrdInterval;
        default: return 0;
    }
}

DWORD editStyleBits(EditStyle style) {
    switch (style) {
        case EditStyle::Password: return ES_PASSWORD;
        case EditStyle::Number: return ES_NUMBER;
        default: return 0;
    }
}

HWND createFromEntry(HWND parent, const ControlEntry& entry) {
    switch (entry.kind) {
        case ControlKind::TabControl:
            return createTabControl(parent, entry);
        case ControlKind::Label:
            return createLabel(parent, entry.text.c_str(), entry.x, entry.y, entry.width,
                               entry.height);
        case ControlKind::Button:
            return createButton(parent, entry.id, entry.text.c_str(), entry.x, entry.y, entry.width,
                                entry.height);
        case ControlKind::Checkbox:
            return createCheckbox(parent, entry.id, entry.text.c_str(), entry.x, entry.y,
                                  entry.width);
        case ControlKind::Edit:
            return createEdit(parent, entry.id, entry.x, entry.y, entry.width, entry.height,
                              editStyleBits(entry.editStyle));
        case ControlKind::IntervalCombo:
            return createIntervalCombo(parent, entry.id, entry.x, entry.y,
                                       intervalSettingFor(entry.id), entry.intervalMinimum);
    }
    return nullptr;
}

void keepLabelHandle(const ControlEntry& entry, HWND label) {
    switch (entry.role) {
        case LabelRole::CorvantaLastPost: appState.corvantaControls.lastPostLabel = label; break;
        case LabelRole::WpLastPost: appState.wpControls.lastPostLabel = label; break;
        case LabelRole::UdpState: appState.udpStateLabel = label; break;
        case LabelRole::HrdState: appState.hrdStateLabel = label; break;
        case LabelRole::UpdateStatus: appState.updateStatusLabel = label; break;
        case LabelRole::LiveValue:
            if (entry.liveRow >= 0 && entry.liveRow < kLiveRowCount) {
                appState.liveValueLabels[entry.liveRow] = label;
            }
            break;
        case LabelRole::None: break;
    }
}

void keepControlHandle(int id, HWND control) {
    TargetControls& corvanta = appState.corvantaControls;
    TargetControls& wp = appState.wpControls;
    switch (id) {
        case kIdTabControl: appState.tabControl = control; break;
        case kIdCorvantaEnable: corvanta.enabledBox = control; break;
        case kIdCorvantaId: corvanta.idEdit = control; break;
        case kIdCorvantaApiKey: corvanta.apiKeyEdit = control; break;
        case kIdCorvantaShow: corvanta.showButton = control; break;
        case kIdCorvantaInterval: corvanta.intervalCombo = control; break;
        case kIdWpEnable: wp.enabledBox = control; break;
        case kIdWpUrl: wp.urlEdit = control; break;
        case kIdWpId: wp.idEdit = control; break;
        case kIdWpApiKey: wp.apiKeyEdit = control; break;
        case kIdWpShow: wp.showButton = control; break;
        case kIdWpInterval: wp.intervalCombo = control; break;
        case kIdUdpEnable: appState.udpEnableBox = control; break;
        case kIdUdpIp: appState.udpIpEdit = control; break;
        case kIdUdpPort: appState.udpPortEdit = control; break;
        case kIdHrdEnable: appState.hrdEnableBox = control; break;
        case kIdHrdHost: appState.hrdHostEdit = control; break;
        case kIdHrdPort: appState.hrdPortEdit = control; break;
        case kIdHrdInterval: appState.hrdIntervalCombo = control; break;
        case kIdHrdMycall: appState.hrdMycallEdit = control; break;
        case kIdHrdOperator: appState.hrdOperatorEdit = control; break;
        case kIdStartMinimized: appState.startMinimizedBox = control; break;
        case kIdStartWithWindows: appState.startWithWindowsBox = control; break;
        case kIdTestMode: appState.testModeBox = control; break;
        case kIdUpdateCheck: appState.updateCheckBox = control; break;
        default: break;
    }
}

void setChecked(HWND box, bool checked) {
    if (box != nullptr && checked) SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
}

void setText(HWND control, const std::wstring& text) {
    if (control != nullptr) SetWindowTextW(control, text.c_str());
}

std::wstring portText(int port) {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%d", port);
    return buffer;
}

void fillFromSettings() {
    const Settings& s = appState.settings;
    setChecked(appState.corvantaControls.enabledBox, s.corvanta.enabled);
    setText(appState.corvantaControls.idEdit, s.corvanta.id);
    setText(appState.corvantaControls.apiKeyEdit, s.corvanta.apiKey);
    if (s.corvanta.apiKeyLost)
        setText(appState.corvantaControls.lastPostLabel, lastPostText(false, true));

    setChecked(appState.wpControls.enabledBox, s.wp.enabled);
    setText(appState.wpControls.urlEdit, s.wp.url);
    setText(appState.wpControls.idEdit, s.wp.id);
    setText(appState.wpControls.apiKeyEdit, s.wp.apiKey);
    if (s.wp.apiKeyLost) setText(appState.wpControls.lastPostLabel, lastPostText(false, true));

    setChecked(appState.udpEnableBox, s.udpEnabled);
    setText(appState.udpIpEdit, s.udpIp);
    setText(appState.udpPortEdit, portText(s.udpPort));

    setChecked(appState.hrdEnableBox, s.hrdEnabled);
    setText(appState.hrdHostEdit, s.hrdHost);
    setText(appState.hrdPortEdit, portText(s.hrdPort));
    setText(appState.hrdMycallEdit, s.hrdMycall);
    setText(appState.hrdOperatorEdit, s.hrdOperator);
    setText(appState.hrdStateLabel.load(), s.hrdEnabled ? L"Enabled" : L"Disabled");

    setChecked(appState.startMinimizedBox, s.startMinimized);
    setChecked(appState.startWithWindowsBox, isStartWithWindowsOn());
    setChecked(appState.updateCheckBox, s.updateCheck);
    // Test mode is not a setting: it starts unchecked on every run.
}

}  // namespace

void buildMainWindowControls(HWND window) {
    for (const ControlEntry& entry : mainWindowLayout(kCorvantaServiceUrl)) {
        HWND control = createFromEntry(window, entry);
        if (control == nullptr) continue;
        if (entry.kind == ControlKind::Label) {
            keepLabelHandle(entry, control);
        } else {
            keepControlHandle(entry.id, control);
        }
        if (entry.page >= 0 && entry.page < kPageCount) {
            appState.pageControls[entry.page].push_back(control);
        }
    }
    fillFromSettings();
    showTabPage(0);
}

void showTabPage(int index) {
    for (int page = 0; page < kPageCount; ++page) {
        for (HWND control : appState.pageControls[page]) {
            ShowWindow(control, page == index ? SW_SHOW : SW_HIDE);
        }
    }
}
