// Builds every control of the main window from the layout table, then has the form filled.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "settings/rig_program.h"
#include "settings/settings.h"
#include "ui/control_ids.h"
#include "ui/form_table.h"
#include "ui/layout_table.h"
#include "ui/layout_win.h"
#include "ui/settings_form_win.h"

// MulDiv rounds to the nearest whole pixel: at 144 dpi a width of 110 becomes 165, and at 120 dpi
// a height of 22 becomes 27.5 and so 28.
int scaleForDpi(const UiLook& look, int value) { return MulDiv(value, look.dpi, 96); }

// Updates look.dpi and nothing else; the font and existing controls keep their size until they are
// made or moved again. If neither way of asking gives a value, the old dpi stays.
void refreshDpi(UiLook& look, HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // GetDpiForWindow is missing from older Windows versions. Looking it up at run time lets the
    // program start there, where a direct import would keep it from loading. The module handle is
    // not counted, so it is not freed.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto getDpiForWindow =
        user32 ? reinterpret_cast<GetDpiForWindowFn>(
                     reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
               : nullptr;
    if (getDpiForWindow != nullptr && IsWindow(window)) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi != 0) {
            look.dpi = static_cast<int>(dpi);
            return;
        }
    }
    // Reached when the function is missing, the window is not valid or the answer was 0. A null
    // window gives the whole screen's device context.
    HDC dc = GetDC(window);
    if (dc != nullptr) {
        const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
        ReleaseDC(window, dc);
        if (dpi > 0) look.dpi = dpi;
    }
}

// Controls do not own the font sent to them, so it is freed here. Clearing the handle makes a
// second call do nothing.
void deleteUiFont(UiLook& look) {
    if (look.font) DeleteObject(look.font);
    look.font = nullptr;
}

// Needs the current dpi, so refreshDpi goes first. Controls that already exist keep the deleted
// font's handle until they are sent the new one.
void createUiFont(UiLook& look) {
    deleteUiFont(look);
    // A negative height asks for the height of the characters without the extra line spacing: -12
    // at 96 dpi, -18 at 144.
    look.font = CreateFontW(-scaleForDpi(look, 12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

namespace {

// All controls are made here, so scaling and font are handled in one place: callers pass 96-dpi
// sizes. For a child window the menu argument carries the control id. Returns null when Windows
// cannot create the control.
HWND createControl(const UiLook& look, HWND parent, DWORD exStyle, const wchar_t* className,
                   const wchar_t* text, DWORD style, int id, int x, int y, int w, int h) {
    HWND control = CreateWindowExW(
        exStyle, className, text, style, scaleForDpi(look, x), scaleForDpi(look, y),
        scaleForDpi(look, w), scaleForDpi(look, h), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (control != nullptr) {
        // A new control starts with the old system font, so look.font must exist before the
        // controls are built.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(look.font), TRUE);
    }
    return control;
}

}  // namespace

HWND createLabel(const UiLook& look, HWND parent, const wchar_t* text, int x, int y, int w, int h,
                 int id) {
    return createControl(look, parent, 0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, id, x, y, w,
                         h);
}

HWND createButton(const UiLook& look, HWND parent, int id, const wchar_t* text, int x, int y, int w,
                  int h) {
    return createControl(look, parent, 0, L"BUTTON", text,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, id, x, y, w, h);
}

HWND createCheckbox(const UiLook& look, HWND parent, int id, const wchar_t* text, int x, int y,
                    int w) {
    return createControl(look, parent, 0, L"BUTTON", text,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, id, x, y, w, 20);
}

// ES_AUTOHSCROLL lets the text run past the field's width; without it typing stops at the right
// edge.
HWND createEdit(const UiLook& look, HWND parent, int id, int x, int y, int w, int h,
                DWORD extraStyle) {
    return createControl(look, parent, WS_EX_CLIENTEDGE, L"EDIT", L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | extraStyle, id, x,
                         y, w, h);
}

// Stores the seconds as item data, because an item's index depends on the minimum and says nothing
// about its length. The box is not sorted, so items keep the order of the choices and
// intervalSelection's index fits.
HWND createIntervalCombo(const UiLook& look, HWND parent, int id, int x, int y,
                         int currentSeconds, int minimumSeconds) {
    HWND combo = createControl(look, parent, 0, L"COMBOBOX", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                               id, x, y, 120, 220);
    if (combo == nullptr) return nullptr;
    const std::vector<IntervalChoice> choices = intervalChoices(minimumSeconds);
    for (const IntervalChoice& choice : choices) {
        const LRESULT index =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text));
        // A negative result means that the item was not added, and there is nothing to attach the
        // seconds to.
        if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, index, choice.seconds);
    }
    SendMessageW(combo, CB_SETCURSEL, intervalSelection(choices, currentSeconds), 0);
    return combo;
}

HWND createChoiceCombo(const UiLook& look, HWND parent, int id, int x, int y, int w, int h,
                       const wchar_t* const* texts, int selected) {
    HWND combo = createControl(look, parent, 0, L"COMBOBOX", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                               id, x, y, w, h);
    if (combo == nullptr) return nullptr;
    int count = 0;
    // Counts the items while adding them, for the range check below. A null array leaves the box
    // empty.
    for (const wchar_t* const* text = texts; text != nullptr && *text != nullptr; ++text, ++count)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*text));
    // A value without an item shows the first one, as it loads.
    SendMessageW(combo, CB_SETCURSEL, selected >= 0 && selected < count ? selected : 0, 0);
    return combo;
}

namespace {

// WS_CLIPSIBLINGS keeps the tab control from painting over the page controls, which are its
// siblings and lie inside its area.
HWND createTabControl(const UiLook& look, HWND parent, const ControlEntry& entry) {
    HWND tab = createControl(look, parent, 0, WC_TABCONTROLW, L"",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, entry.id, entry.x, entry.y,
                             entry.width, entry.height);
    if (tab == nullptr) return nullptr;
    for (int i = 0; i < kTabTitleCount; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        // The structure wants a writable pointer, but inserting a tab only reads the text.
        item.pszText = const_cast<wchar_t*>(kTabTitles[i]);
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    return tab;
}

// Gives 0 for an id that has no interval row in the form table; the box then starts at its first
// item unless 0 is on offer.
int intervalSettingFor(const Settings& settings, int id) {
    const FormRow* row = formRowFor(id);
    if (row == nullptr || row->kind != FormKind::IntervalCombo) return 0;
    return row->member.number(settings);
}

int choiceSettingFor(const Settings& settings, int id) {
    const FormRow* row = formRowFor(id);
    if (row == nullptr || row->kind != FormKind::ChoiceCombo) return 0;
    return row->member.number(settings);
}

// ES_NUMBER stops other characters from being typed but not from being pasted, so reading the
// field must still cope with any text.
DWORD editStyleBits(EditStyle style) {
    switch (style) {
        case EditStyle::Password: return ES_PASSWORD;
        case EditStyle::Number: return ES_NUMBER;
        default: return 0;
    }
}

// The parent is the main window for page controls too, not the tab control. Labels take their id
// from windowIdOf, the other kinds directly from the entry. A checkbox's height and an interval
// box's size are not passed on.
HWND createFromEntry(const UiLook& look, HWND parent, const ControlEntry& entry,
                     const Settings& settings) {
    switch (entry.kind) {
        case ControlKind::TabControl:
            return createTabControl(look, parent, entry);
        case ControlKind::Label:
            return createLabel(look, parent, entry.text.c_str(), entry.x, entry.y, entry.width,
                               entry.height, windowIdOf(entry));
        case ControlKind::Button:
            return createButton(look, parent, entry.id, entry.text.c_str(), entry.x, entry.y, entry.width,
                                entry.height);
        case ControlKind::Checkbox:
            return createCheckbox(look, parent, entry.id, entry.text.c_str(), entry.x, entry.y,
                                  entry.width);
        case ControlKind::Edit:
            return createEdit(look, parent, entry.id, entry.x, entry.y, entry.width, entry.height,
                              editStyleBits(entry.editStyle));
        case ControlKind::IntervalCombo:
            return createIntervalCombo(look, parent, entry.id, entry.x, entry.y,
                                       intervalSettingFor(settings, entry.id), entry.intervalMinimum);
        case ControlKind::ChoiceCombo:
            return createChoiceCombo(look, parent, entry.id, entry.x, entry.y, entry.width,
                                     entry.height, entry.choiceTexts,
                                     choiceSettingFor(settings, entry.id));
    }
    return nullptr;
}

}  // namespace

// Expects controls.look to hold the dpi and font already. Meant for one call per window: the page
// lists are added to, not cleared first.
void buildMainWindowControls(HWND window, WindowControls& controls, const Settings& settings,
                             bool startWithWindowsOn) {
    controls.window = window;
    for (const ControlEntry& entry : mainWindowLayout(kCorvantaServiceUrl)) {
        HWND control = createFromEntry(controls.look, window, entry, settings);
        if (control == nullptr) continue;
        if (entry.page >= 0 && entry.page < kPageCount) {
            // The two lists grow together, so that index i means the same control in both;
            // showTabPage relies on it. A control that could not be made is in neither.
            controls.pageControls[entry.page].push_back(control);
            controls.pagePrograms[entry.page].push_back(entry.rigPrograms);
        }
    }
    // Filling comes after the loop, when all the controls exist. The page is chosen last: controls
    // are created visible, so until then the pages lie on top of one another.
    fillSettingsForm(controls, settings, startWithWindowsOn);
    showTabPage(controls, kCorvantaPage);
}

// Goes through every page, hiding the others as well as showing this one. Call it again when
// rigProgramShown changes, since the rig page's rows depend on it. The tab control, Save and Exit
// are in no page list and stay as they are.
void showTabPage(const WindowControls& controls, int index) {
    for (int page = 0; page < kPageCount; ++page) {
        const uint32_t program = 1u << rigProgramOf(controls.rigProgramShown);
        for (size_t i = 0; i < controls.pageControls[page].size(); ++i) {
            // With OmniRig chosen, the host row's mask lacks that program's bit, so the test gives
            // 0 and the row is hidden even on its own page.
            const bool shown = page == index && (controls.pagePrograms[page][i] & program) != 0;
            ShowWindow(controls.pageControls[page][i], shown ? SW_SHOW : SW_HIDE);
        }
    }
}
