// The settings form: which control shows which setting, and how. Taken from the layout rows,
// each of which names the setting its control shows, so an option is added in one place.
#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"

// How a control shows its setting.
enum class FormKind { CheckBox, Edit, Number, IntervalCombo, ChoiceCombo };

// One control of the form: the window finds it by its id (GetDlgItem).
struct FormRow {
    int id;
    FormKind kind;
    SettingRef member;
    // Edit: what reading makes of the typed text; null keeps it as typed. A Number row reads
    // text that is not a port as the member's default (defaultSettings).
    std::wstring (*clean)(const std::wstring&);
    // Number: what reading makes of the typed text; null reads it as a port.
    int32_t (*readNumber)(const std::wstring&);
};

// Every control that shows a setting, in layout order, which is the order the form is filled.
const std::vector<FormRow>& formRows();

// The row of a control id; null when the id has none.
const FormRow* formRowFor(int id);
