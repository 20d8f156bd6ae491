// The settings form as one table: which control shows which setting, and how.
#pragma once

#include <cstddef>
#include <string>

#include "settings/settings.h"

// How a control shows its setting.
enum class FormKind { CheckBox, Edit, Number, IntervalCombo };

// One control of the form: the window finds it by its id (GetDlgItem).
struct FormRow {
    int id;
    FormKind kind;
    SettingRef member;
    // Edit: what reading makes of the typed text; null keeps it as typed. A Number row reads
    // text that is not a port as the member's default (defaultSettings).
    std::wstring (*clean)(const std::wstring&);
};

// Every control that shows a setting, in the order the form is filled.
extern const FormRow kFormTable[];
extern const size_t kFormTableSize;

// The row of a control id; null when the id has none.
const FormRow* formRowFor(int id);
