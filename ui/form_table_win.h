// The settings form as one table: which control shows which setting, and how.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "settings/settings.h"
#include "ui/ui_win.h"

// How a control shows its setting. Control rows keep only the handle (buttons, the tab
// control, boxes that are not settings).
enum class FormKind { CheckBox, Edit, Number, IntervalCombo, Control };

struct FormRow {
    int id;
    FormKind kind;
    HWND& (*handle)(WindowControls&);
    SettingRef member;
    // Number: the value read when the text is not a port.
    int32_t fallback;
    // Edit: what reading makes of the typed text; null keeps it as typed.
    std::wstring (*clean)(const std::wstring&);
};

// Every kept control, in the order the form is filled.
extern const FormRow kFormTable[];
extern const size_t kFormTableSize;

// The row of a control id; null when the id has none.
const FormRow* formRowFor(int id);
