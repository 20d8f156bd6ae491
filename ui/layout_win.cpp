// Builds every control of the main window from the layout table and fills it from Settings.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <string>

#include "settings/settings.h"
#include "ui/control_ids.h"
#include "ui/layout_table.h"
#include "ui/live_text.h"
#include "ui/ui_win.h"

namespace {

// Drawing state of the one main window, set on the UI thread before its controls are made.
int screenDpi = 96;
HFONT controlFont = nullptr;

}  // namespace

int uiDpi() { return screenDpi; }

void setUiDpi(int dpi) { screenDpi = dpi; }

int scaleForDpi(int value) { return MulDiv(value, screenDpi, 96); }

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
            screenDpi = static_cast<int>(dpi);
            return;
        }
    }
    HDC dc = GetDC(window);
    if (dc != nullptr) {
        const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(window, dc);
        if (dpi > 0) screenDpi = dpi;
    }
}

HFONT uiFont() { return controlFont; }

void deleteUiFont() {
    if (controlFont) DeleteObject(controlFont);
    controlFont = nullptr;
}

void createUiFont() {
    controlFont = CreateFontW(-scaleForDpi(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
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
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), TRUE);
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

int intervalSettingFor(const Settings& settings, int id) {
    switch (id) {
        case kIdCorvantaInterval: return settings.corvanta.intervalSeconds;
        case kIdWpInterval: return settings.wp.intervalSeconds;
        case kIdHrdInterval: return settings.hrdInterval;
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

HWND createFromEntry(HWND parent, const ControlEntry& entry, const Settings& settings) {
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
                                       intervalSettingFor(settings, entry.id), entry.intervalMinimum);
    }
    return nullptr;
}

void keepLabelHandle(WindowControls& c, const ControlEntry& entry, HWND label) {
    switch (entry.role) {
        case LabelRole::CorvantaLastPost: c.corvanta.lastPostLabel = label; break;
        case LabelRole::WpLastPost: c.wp.lastPostLabel = label; break;
        case LabelRole::UdpState: c.udpStateLabel = label; break;
        case LabelRole::HrdState: c.hrdStateLabel = label; break;
        case LabelRole::UpdateStatus: c.updateStatusLabel = label; break;
        case LabelRole::LiveValue:
            if (entry.liveRow >= 0 && entry.liveRow < kLiveRowCount) {
                c.liveValueLabels[entry.liveRow] = label;
            }
            break;
        case LabelRole::None: break;
    }
}

void keepControlHandle(WindowControls& c, int id, HWND control) {
    TargetControls& corvanta = c.corvanta;
    TargetControls& wp = c.wp;
    switch (id) {
        case kIdTabControl: c.tabControl = control; break;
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
        case kIdUdpEnable: c.udpEnableBox = control; break;
        case kIdUdpIp: c.udpIpEdit = control; break;
        case kIdUdpPort: c.udpPortEdit = control; break;
        case kIdHrdEnable: c.hrdEnableBox = control; break;
        case kIdHrdHost: c.hrdHostEdit = control; break;
        case kIdHrdPort: c.hrdPortEdit = control; break;
        case kIdHrdInterval: c.hrdIntervalCombo = control; break;
        case kIdHrdMycall: c.hrdMycallEdit = control; break;
        case kIdHrdOperator: c.hrdOperatorEdit = control; break;
        case kIdStartMinimized: c.startMinimizedBox = control; break;
        case kIdStartWithWindows: c.startWithWindowsBox = control; break;
        case kIdTestMode: c.testModeBox = control; break;
        case kIdUpdateCheck: c.updateCheckBox = control; break;
        default: break;
    }
}

void setChecked(HWND box, bool checked) {
    if (box != nullptr && checked) SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
}

std::wstring portText(int port) {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%d", port);
    return buffer;
}

void fillFromSettings(const WindowControls& c, const Settings& s, bool startWithWindowsOn) {
    setChecked(c.corvanta.enabledBox, s.corvanta.enabled);
    setControlText(c.corvanta.idEdit, s.corvanta.id);
    setControlText(c.corvanta.apiKeyEdit, s.corvanta.apiKey);
    if (s.corvanta.apiKeyLost) setControlText(c.corvanta.lastPostLabel, lastPostText(false, true));

    setChecked(c.wp.enabledBox, s.wp.enabled);
    setControlText(c.wp.urlEdit, s.wp.url);
    setControlText(c.wp.idEdit, s.wp.id);
    setControlText(c.wp.apiKeyEdit, s.wp.apiKey);
    if (s.wp.apiKeyLost) setControlText(c.wp.lastPostLabel, lastPostText(false, true));

    setChecked(c.udpEnableBox, s.udpEnabled);
    setControlText(c.udpIpEdit, s.udpIp);
    setControlText(c.udpPortEdit, portText(s.udpPort));

    setChecked(c.hrdEnableBox, s.hrdEnabled);
    setControlText(c.hrdHostEdit, s.hrdHost);
    setControlText(c.hrdPortEdit, portText(s.hrdPort));
    setControlText(c.hrdMycallEdit, s.hrdMycall);
    setControlText(c.hrdOperatorEdit, s.hrdOperator);
    setControlText(c.hrdStateLabel, s.hrdEnabled ? L"Enabled" : L"Disabled");

    setChecked(c.startMinimizedBox, s.startMinimized);
    setChecked(c.startWithWindowsBox, startWithWindowsOn);
    setChecked(c.updateCheckBox, s.updateCheck);
    // Test mode is not a setting: it starts unchecked on every run.
}

}  // namespace

void setControlText(HWND control, const std::wstring& text) {
    if (control != nullptr) SetWindowTextW(control, text.c_str());
}

void buildMainWindowControls(HWND window, WindowControls& controls, const Settings& settings,
                             bool startWithWindowsOn) {
    for (const ControlEntry& entry : mainWindowLayout(kCorvantaServiceUrl)) {
        HWND control = createFromEntry(window, entry, settings);
        if (control == nullptr) continue;
        if (entry.kind == ControlKind::Label) {
            keepLabelHandle(controls, entry, control);
        } else {
            keepControlHandle(controls, entry.id, control);
        }
        if (entry.page >= 0 && entry.page < kPageCount) {
            controls.pageControls[entry.page].push_back(control);
        }
    }
    fillFromSettings(controls, settings, startWithWindowsOn);
    showTabPage(controls, 0);
}

void showTabPage(const WindowControls& controls, int index) {
    for (int page = 0; page < kPageCount; ++page) {
        for (HWND control : controls.pageControls[page]) {
            ShowWindow(control, page == index ? SW_SHOW : SW_HIDE);
        }
    }
}
