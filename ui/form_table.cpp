#include "ui/form_table.h"

#include "ui/layout_table.h"

namespace {

FormKind formKindOf(const ControlEntry& entry) {
    if (entry.kind == ControlKind::Checkbox) return FormKind::CheckBox;
    if (entry.kind == ControlKind::IntervalCombo) return FormKind::IntervalCombo;
    if (entry.kind == ControlKind::ChoiceCombo) return FormKind::ChoiceCombo;
    return entry.editStyle == EditStyle::Number ? FormKind::Number : FormKind::Edit;
}

bool showsSetting(const SettingRef& s) {
    return s.flag != nullptr || s.number != nullptr || s.text != nullptr || s.target != nullptr;
}

}  // namespace

const std::vector<FormRow>& formRows() {
    // Which control shows which setting does not depend on the service's address.
    static const std::vector<FormRow> rows = [] {
        std::vector<FormRow> made;
        for (const ControlEntry& entry : mainWindowLayout(std::wstring())) {
            if (showsSetting(entry.setting))
                made.push_back(
                    {entry.id, formKindOf(entry), entry.setting, entry.clean, entry.readNumber});
        }
        return made;
    }();
    return rows;
}

const FormRow* formRowFor(int id) {
    for (const FormRow& row : formRows()) {
        if (row.id == id) return &row;
    }
    return nullptr;
}
