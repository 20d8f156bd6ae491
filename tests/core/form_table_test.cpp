// The form table against the layout table: every row names a control the window has, of the
// kind the row reads, and every row that shows a setting names exactly one member.
#include <gtest/gtest.h>

#include <set>

#include "ui/form_table.h"
#include "ui/layout_table.h"

namespace {

const ControlEntry* layoutEntry(const std::vector<ControlEntry>& layout, int id) {
    for (const ControlEntry& entry : layout) {
        if (entry.kind != ControlKind::Label && entry.id == id) return &entry;
    }
    return nullptr;
}

int membersSet(const SettingRef& m) {
    return (m.flag != nullptr) + (m.number != nullptr) + (m.text != nullptr) +
           (m.target != nullptr);
}

TEST(FormTable, RowsMatchTheLayoutAndTheirMembers) {
    const std::vector<ControlEntry> layout = mainWindowLayout(L"https://service.invalid");
    std::set<int> ids;
    for (size_t i = 0; i < kFormTableSize; ++i) {
        const FormRow& row = kFormTable[i];
        EXPECT_TRUE(ids.insert(row.id).second) << "id twice: " << row.id;
        EXPECT_EQ(formRowFor(row.id), &row) << row.id;
        const ControlEntry* entry = layoutEntry(layout, row.id);
        ASSERT_NE(entry, nullptr) << "not in the layout: " << row.id;
        switch (row.kind) {
            case FormKind::CheckBox:
                EXPECT_EQ(entry->kind, ControlKind::Checkbox) << row.id;
                EXPECT_NE(row.member.flag, nullptr) << row.id;
                EXPECT_EQ(membersSet(row.member), 1) << row.id;
                break;
            case FormKind::Edit:
                EXPECT_EQ(entry->kind, ControlKind::Edit) << row.id;
                EXPECT_NE(row.member.text, nullptr) << row.id;
                EXPECT_EQ(membersSet(row.member), 1) << row.id;
                break;
            case FormKind::Number:
                EXPECT_EQ(entry->kind, ControlKind::Edit) << row.id;
                EXPECT_EQ(entry->editStyle, EditStyle::Number) << row.id;
                EXPECT_NE(row.member.number, nullptr) << row.id;
                EXPECT_EQ(membersSet(row.member), 1) << row.id;
                {
                    // What the field reads when its text is not a port.
                    const int32_t fallback = row.member.number(defaultSettings());
                    EXPECT_TRUE(fallback >= 1 && fallback <= 65535) << row.id;
                }
                break;
            case FormKind::IntervalCombo:
                EXPECT_EQ(entry->kind, ControlKind::IntervalCombo) << row.id;
                EXPECT_NE(row.member.number, nullptr) << row.id;
                EXPECT_EQ(membersSet(row.member), 1) << row.id;
                break;
        }
    }
    EXPECT_EQ(formRowFor(-12345), nullptr);
}

}  // namespace
