// The form rows the layout gives: every row names a control the window has, of the kind the
// row reads, and every row that shows a setting names exactly one member.
#include <gtest/gtest.h>

#include <set>

#include "ui/control_ids.h"
#include "ui/form_table.h"
#include "ui/layout_table.h"

namespace {

// Labels are passed over, so a row cannot be matched to a label that carries the same id. The
// result points into the given vector and is valid just as long as that vector lives and is not
// changed. It is null when no control has the id.
const ControlEntry* layoutEntry(const std::vector<ControlEntry>& layout, int id) {
    for (const ControlEntry& entry : layout) {
        if (entry.kind != ControlKind::Label && entry.id == id) return &entry;
    }
    return nullptr;
}

// Each comparison counts as 0 or 1, so the sum is the number of accessors that are set. A row that
// shows a setting must give 1: with 0 it would have nowhere to store its value, and with 2 it
// would be unclear which member it means.
int membersSet(const SettingRef& m) {
    return (m.flag != nullptr) + (m.number != nullptr) + (m.text != nullptr) +
           (m.target != nullptr);
}

TEST(FormTable, RowsMatchTheLayoutAndTheirMembers) {
    // Kept in a variable for the whole test because layoutEntry returns pointers into it.
    const std::vector<ControlEntry> layout = mainWindowLayout(L"https://service.invalid");
    std::set<int> ids;
    for (const FormRow& row : formRows()) {
        // The insertion reports false when the id is already in the set, which is how a second row
        // for the same control is found.
        EXPECT_TRUE(ids.insert(row.id).second) << "id twice: " << row.id;
        // Compares addresses and not contents: the lookup has to return this very row of the
        // table, not a copy or another row with the same id.
        EXPECT_EQ(formRowFor(row.id), &row) << row.id;
        const ControlEntry* entry = layoutEntry(layout, row.id);
        // Ends the test here, since the cases below read through this pointer.
        ASSERT_NE(entry, nullptr) << "not in the layout: " << row.id;
        // Each case ties the row's kind to the kind of control in the layout and to the type of
        // accessor it needs. A kind without a case would pass through unchecked, so a new FormKind
        // needs a case of its own here.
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
                // A number field is an ordinary edit control in the layout, so its style is what
                // sets it apart from a text field.
                EXPECT_EQ(entry->editStyle, EditStyle::Number) << row.id;
                EXPECT_NE(row.member.number, nullptr) << row.id;
                EXPECT_EQ(membersSet(row.member), 1) << row.id;
                // The row and the layout must name the same reading function, or the field would
                // be read by a different rule from the one its layout entry states.
                EXPECT_EQ(row.readNumber, entry->readNumber) << row.id;
                // Without a reading function of its own the field holds a port, so the default has
                // to be a valid port itself, from 1 to 65535. With one, the test passes it text
                // that is no number and expects the default back.
                if (row.readNumber == nullptr) {
                    // What the field reads when its text is not a port.
                    const int32_t fallback = row.member.number(defaultSettings());
                    EXPECT_TRUE(fallback >= 1 && fallback <= 65535) << row.id;
                } else {
                    // Its own rule: text it does not take reads as the default.
                    EXPECT_EQ(row.readNumber(L"no number"), row.member.number(defaultSettings()))
                        << row.id;
                }
                break;
            case FormKind::IntervalCombo:
                EXPECT_EQ(entry->kind, ControlKind::IntervalCombo) << row.id;
                EXPECT_NE(row.member.number, nullptr) << row.id;
                EXPECT_EQ(membersSet(row.member), 1) << row.id;
                break;
            case FormKind::ChoiceCombo:
                EXPECT_EQ(entry->kind, ControlKind::ChoiceCombo) << row.id;
                EXPECT_NE(row.member.number, nullptr) << row.id;
                EXPECT_EQ(membersSet(row.member), 1) << row.id;
                // The setting is stored as a number, so the control needs a list of texts to show
                // for it.
                ASSERT_NE(entry->choiceTexts, nullptr) << row.id;
                break;
        }
    }
    // An unknown id must give null, not some nearby row.
    EXPECT_EQ(formRowFor(-12345), nullptr);
}

// Each control that shows a setting has its row, of its kind, and reads and writes its own
// member: a layout row that forgot its setting would leave the control unsaved.
TEST(FormTable, EachSettingControlHasItsRow) {
    // The values in it play no part. It serves as the one object whose member addresses are
    // compared, so the accessors below have to be called on this same object.
    Settings s;
    const struct {
        int id;
        FormKind kind;
        // The members have different types, so their addresses are held without a type and can
        // share one table. A new setting control needs a line in this table, as the loop looks up
        // just the ids listed here.
        const void* member;
    } cases[] = {
        {kIdCorvantaEnable, FormKind::CheckBox, &s.corvanta.enabled},
        {kIdCorvantaId, FormKind::Edit, &s.corvanta.id},
        {kIdCorvantaApiKey, FormKind::Edit, &s.corvanta.apiKey},
        {kIdCorvantaInterval, FormKind::IntervalCombo, &s.corvanta.intervalSeconds},
        {kIdCorvantaRepost, FormKind::Number, &s.corvanta.repostMinutes},
        {kIdWpEnable, FormKind::CheckBox, &s.wp.enabled},
        {kIdWpUrl, FormKind::Edit, &s.wp.url},
        {kIdWpId, FormKind::Edit, &s.wp.id},
        {kIdWpApiKey, FormKind::Edit, &s.wp.apiKey},
        {kIdWpInterval, FormKind::IntervalCombo, &s.wp.intervalSeconds},
        {kIdWpRepost, FormKind::Number, &s.wp.repostMinutes},
        {kIdLoggerEnable, FormKind::CheckBox, &s.loggerEnabled},
        {kIdLoggerIp, FormKind::Edit, &s.loggerIp},
        {kIdLoggerPort, FormKind::Number, &s.loggerPort},
        {kIdLoggerForward, FormKind::Edit, &s.loggerForward},
        {kIdRigEnable, FormKind::CheckBox, &s.rigEnabled},
        {kIdRigHost, FormKind::Edit, &s.rigHost},
        {kIdRigPort, FormKind::Number, &s.rigPort},
        {kIdRigInterval, FormKind::IntervalCombo, &s.rigInterval},
        {kIdRigMycall, FormKind::Edit, &s.rigMycall},
        {kIdRigProgram, FormKind::ChoiceCombo, &s.rigProgram},
        {kIdRigTciReceiver, FormKind::ChoiceCombo, &s.tciReceiver},
        {kIdRigOmnirigRig, FormKind::ChoiceCombo, &s.omnirigRig},
        {kIdRigOperator, FormKind::Edit, &s.rigOperator},
        {kIdWsjtxEnable, FormKind::CheckBox, &s.wsjtxEnabled},
        {kIdWsjtxIp, FormKind::Edit, &s.wsjtxIp},
        {kIdWsjtxPort, FormKind::Number, &s.wsjtxPort},
        {kIdWsjtxOtherPcs, FormKind::CheckBox, &s.wsjtxOtherPcs},
        {kIdWsjtxForward, FormKind::Edit, &s.wsjtxForward},
        {kIdJs8callEnable, FormKind::CheckBox, &s.js8callEnabled},
        {kIdJs8callIp, FormKind::Edit, &s.js8callIp},
        {kIdJs8callPort, FormKind::Number, &s.js8callPort},
        {kIdJs8callForward, FormKind::Edit, &s.js8callForward},
        {kIdJs8callOtherPcs, FormKind::CheckBox, &s.js8callOtherPcs},
        {kIdStartMinimized, FormKind::CheckBox, &s.startMinimized},
        {kIdUpdateCheck, FormKind::CheckBox, &s.updateCheck},
        {kIdNotifyPosting, FormKind::CheckBox, &s.notifyPosting},
    };
    for (const auto& c : cases) {
        const FormRow* row = formRowFor(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->kind, c.kind) << c.id;
        // Calls whichever accessor the row has and takes the address of what it refers to. An
        // accessor for the wrong setting gives a different address even when both settings hold
        // equal values. For example, a row for the WSJT-X port that refers to the JS8Call port
        // fails here. With no accessor set the address is null, which no case expects.
        const void* member = row->member.flag != nullptr     ? static_cast<const void*>(&row->member.flag(s))
                             : row->member.number != nullptr ? static_cast<const void*>(&row->member.number(s))
                             : row->member.text != nullptr   ? static_cast<const void*>(&row->member.text(s))
                                                             : nullptr;
        // Looked at separately and last, so a target accessor wins over the ones above.
        if (row->member.target != nullptr) member = &row->member.target(s);
        EXPECT_EQ(member, c.member) << c.id;
    }
    // Neither is a setting: one lives in the registry, the other is off on every start.
    EXPECT_EQ(formRowFor(kIdStartWithWindows), nullptr);
    EXPECT_EQ(formRowFor(kIdDemoSource), nullptr);
}

}  // namespace
