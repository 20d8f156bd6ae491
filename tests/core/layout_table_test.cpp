/*
 * Checks the table that mainWindowLayout builds for the main window: the place, kind, id, text and
 * role of each control, without creating a window. One test compares the whole table row by row
 * with coordinates written out here; the others check rules that must survive a change of those
 * numbers, such as unique ids, no overlap and page order. The rest covers what goes with the
 * table: the interval lists and their selection, the window ids of labels that code writes, and
 * the masks that tie rig controls to programs. Each test fetches its own table, so no test depends
 * on another having run.
 */
#include "ui/layout_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "settings/rig_program.h"
#include "ui/control_ids.h"

namespace {

const wchar_t* const kUrl = L"https://corvanta.example";

// Where every control sits at 96 dpi, in creation order: page (-1 for the tab control and the
// buttons below it), kind, id (0 for labels), x, y, width, height. This is the one place the
// coordinates are written down; the window builder's tests check that it places what the table
// says, scaled, and the end-to-end tests that nothing overlaps or is cut off.
constexpr ControlKind T = ControlKind::TabControl, L = ControlKind::Label, B = ControlKind::Button,
                      C = ControlKind::Checkbox, E = ControlKind::Edit, I = ControlKind::IntervalCombo,
                      X = ControlKind::ChoiceCombo;
// The rows below fill these fields by position, and most are plain ints, so two swapped values
// still compile and show up only as a failed comparison.
struct Placement {
    int page;
    ControlKind kind;
    int id;
    int x, y, width, height;
};
// Row i is compared with control i, so a control added in the middle needs its row at the same
// index. Ids are written as numbers, which makes a renumbered constant fail here. The height of a
// combo includes its dropped list: the one at y 160 with height 220 ends at 380, past the tab
// control's bottom at 368, although closed it takes only a small part of that.
const Placement kPlacements[] = {
    {-1, T, 1000, 8, 8, 444, 360},
    {0, C, 1050, 24, 48, 320, 20},
    {0, L, 0, 24, 78, 110, 18},
    {0, L, 0, 150, 78, 280, 18},
    {0, L, 0, 24, 106, 110, 18},
    {0, E, 1051, 150, 104, 140, 22},
    {0, L, 0, 24, 134, 110, 18},
    {0, E, 1052, 150, 132, 200, 22},
    {0, B, 1053, 358, 132, 52, 22},
    {0, L, 0, 24, 162, 110, 18},
    {0, I, 1054, 150, 160, 120, 220},
    {0, L, 0, 24, 192, 120, 18},
    {0, E, 1056, 150, 190, 50, 22},
    {0, L, 0, 208, 192, 230, 18},
    {0, L, 0, 24, 226, 380, 18},
    {1, C, 1060, 24, 48, 350, 20},
    {1, L, 0, 24, 78, 110, 18},
    {1, E, 1061, 150, 76, 285, 22},
    {1, L, 0, 24, 106, 110, 18},
    {1, E, 1062, 150, 104, 140, 22},
    {1, L, 0, 24, 134, 110, 18},
    {1, E, 1063, 150, 132, 200, 22},
    {1, B, 1064, 358, 132, 52, 22},
    {1, L, 0, 24, 162, 110, 18},
    {1, I, 1065, 150, 160, 120, 220},
    {1, L, 0, 24, 192, 120, 18},
    {1, E, 1068, 150, 190, 50, 22},
    {1, L, 0, 208, 192, 230, 18},
    {1, L, 0, 24, 226, 380, 18},
    {1, L, 0, 24, 256, 410, 18},
    {2, C, 1014, 24, 48, 420, 20},
    {2, L, 0, 24, 78, 110, 18},
    {2, E, 1010, 150, 76, 140, 22},
    {2, L, 0, 24, 102, 430, 16},
    {2, L, 0, 24, 120, 430, 16},
    {2, L, 0, 24, 146, 110, 18},
    {2, E, 1011, 150, 144, 90, 22},
    {2, L, 0, 24, 174, 110, 18},
    {2, E, 1120, 150, 172, 286, 22},
    {2, L, 0, 24, 196, 412, 16},
    {2, L, 0, 24, 218, 400, 18},
    {3, C, 1090, 24, 48, 420, 20},
    {3, L, 0, 24, 78, 110, 18},
    {3, E, 1091, 150, 76, 140, 22},
    {3, L, 0, 300, 78, 76, 18},
    {3, E, 1092, 378, 76, 58, 22},
    {3, L, 0, 24, 102, 420, 16},
    {3, C, 1094, 40, 122, 400, 20},
    {3, L, 0, 24, 150, 110, 18},
    {3, E, 1122, 150, 148, 286, 22},
    {3, L, 0, 24, 172, 412, 16},
    {3, L, 0, 24, 194, 400, 18},
    {3, C, 1095, 24, 222, 420, 20},
    {3, L, 0, 24, 252, 110, 18},
    {3, E, 1096, 150, 250, 140, 22},
    {3, L, 0, 300, 252, 76, 18},
    {3, E, 1097, 378, 250, 58, 22},
    {3, C, 1099, 40, 274, 400, 20},
    {3, L, 0, 24, 298, 110, 18},
    {3, E, 1124, 150, 296, 286, 22},
    {3, L, 0, 24, 320, 412, 16},
    {3, L, 0, 24, 340, 400, 18},
    {4, C, 1070, 24, 48, 360, 20},
    {4, L, 0, 24, 78, 110, 18},
    {4, X, 1077, 150, 76, 200, 120},
    {4, X, 1079, 358, 76, 80, 120},
    {4, L, 0, 24, 106, 110, 18},
    {4, E, 1071, 150, 104, 140, 22},
    {4, L, 0, 302, 106, 36, 18},
    {4, E, 1072, 340, 104, 70, 22},
    {4, L, 0, 24, 134, 110, 18},
    {4, I, 1073, 150, 132, 120, 220},
    {4, L, 0, 302, 134, 36, 18},
    {4, X, 1078, 340, 132, 70, 120},
    {4, L, 0, 24, 164, 110, 18},
    {4, E, 1074, 150, 162, 140, 22},
    {4, L, 0, 24, 192, 110, 18},
    {4, E, 1075, 150, 190, 140, 22},
    {4, L, 0, 24, 222, 400, 18},
    {4, L, 0, 24, 244, 400, 18},
    {5, L, 0, 24, 46, 110, 18},
    {5, L, 0, 150, 46, 290, 18},
    {5, L, 0, 24, 70, 110, 18},
    {5, L, 0, 150, 70, 290, 18},
    {5, L, 0, 24, 94, 110, 18},
    {5, L, 0, 150, 94, 290, 18},
    {5, L, 0, 24, 118, 110, 18},
    {5, L, 0, 150, 118, 290, 18},
    {5, L, 0, 24, 142, 110, 18},
    {5, L, 0, 150, 142, 290, 18},
    {5, L, 0, 24, 166, 110, 18},
    {5, L, 0, 150, 166, 290, 18},
    {5, L, 0, 24, 190, 110, 18},
    {5, L, 0, 150, 190, 290, 18},
    {5, L, 0, 24, 214, 110, 18},
    {5, L, 0, 150, 214, 290, 18},
    {5, L, 0, 24, 238, 110, 18},
    {5, L, 0, 150, 238, 290, 18},
    {5, L, 0, 24, 262, 110, 18},
    {5, L, 0, 150, 262, 290, 18},
    {5, L, 0, 24, 286, 110, 18},
    {5, L, 0, 150, 286, 290, 18},
    {6, C, 1030, 24, 48, 320, 20},
    {6, C, 1031, 24, 76, 320, 20},
    {6, L, 0, 40, 96, 400, 18},
    {6, C, 1032, 24, 122, 400, 20},
    {6, C, 1033, 24, 150, 400, 20},
    {6, L, 0, 40, 170, 400, 18},
    {6, C, 1034, 24, 196, 400, 20},
    {6, L, 0, 40, 216, 400, 18},
    {7, L, 0, 24, 48, 380, 18},
    {7, L, 0, 24, 70, 380, 18},
    {7, B, 1080, 24, 100, 200, 24},
    {7, L, 0, 24, 142, 110, 18},
    {7, B, 1081, 24, 164, 200, 24},
    {7, L, 0, 24, 196, 400, 18},
    {7, L, 0, 24, 232, 380, 18},
    {7, B, 1083, 24, 254, 200, 24},
    {7, L, 0, 24, 286, 410, 18},
    {-1, B, 1040, 250, 378, 110, 26},
    {-1, B, 1041, 372, 378, 80, 26},
};

TEST(LayoutTable, EveryControlSitsWhereTheDesignPutsIt) {
    const std::vector<ControlEntry> controls = mainWindowLayout(kUrl);
    // Has to stop the test: the loop indexes kPlacements by the table's size and would read past
    // its end if the table were longer.
    ASSERT_EQ(controls.size(), std::size(kPlacements));
    for (size_t i = 0; i < controls.size(); ++i) {
        const ControlEntry& c = controls[i];
        const Placement& p = kPlacements[i];
        // Labels share id 0, so the index is what identifies one in a failure message.
        SCOPED_TRACE(testing::Message() << "control " << i << " id " << p.id);
        EXPECT_EQ(c.page, p.page);
        EXPECT_EQ(c.kind, p.kind);
        EXPECT_EQ(c.id, p.id);
        // Compared as one vector so that a failure prints all four numbers of both sides together.
        EXPECT_EQ((std::vector<int>{c.x, c.y, c.width, c.height}),
                  (std::vector<int>{p.x, p.y, p.width, p.height}));
    }
}

TEST(LayoutTable, CreationOrderIsTabControlThenPagesThenBottomButtons) {
    const std::vector<ControlEntry> controls = mainWindowLayout(kUrl);
    // Guards the index size() - 2 below, which would wrap for a table of fewer than two entries.
    ASSERT_GE(controls.size(), 4u);
    EXPECT_EQ(controls.front().kind, ControlKind::TabControl);
    EXPECT_EQ(controls.front().page, -1);
    EXPECT_EQ(controls[controls.size() - 2].id, kIdSave);
    EXPECT_EQ(controls.back().id, kIdExit);
    int lastPage = 0;
    // Skips the tab control in front and the two buttons at the end. Their page is -1, which would
    // fail the comparison with lastPage.
    for (size_t i = 1; i + 2 < controls.size(); ++i) {
        // Pages may repeat or grow but not go back. A page left out in between would pass here;
        // the row by row comparison catches that.
        EXPECT_GE(controls[i].page, lastPage) << "control " << i << " is out of page order";
        EXPECT_LE(controls[i].page, 7);
        lastPage = controls[i].page;
    }
    EXPECT_EQ(lastPage, 7);
}

TEST(LayoutTable, EveryCommandIdOccursOnceAndLabelsHaveNone) {
    // A multiset, since a set would swallow the second use of an id and hide the duplicate.
    std::multiset<int> ids;
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        if (c.kind == ControlKind::Label) {
            // The text is narrowed character by character, which is enough to recognise a label in
            // a failure message.
            EXPECT_EQ(c.id, 0) << std::string(c.text.begin(), c.text.end());
        } else {
            ids.insert(c.id);
        }
    }
    // Every control that is not a label has to be listed, in any order; a new one fails the size
    // check until its id is added.
    const int expected[] = {kIdTabControl, kIdLoggerIp, kIdLoggerPort, kIdLoggerEnable,
                            kIdStartMinimized, kIdStartWithWindows, kIdDemoSource, kIdUpdateCheck,
                            kIdSave, kIdExit, kIdCorvantaEnable, kIdCorvantaId, kIdCorvantaApiKey,
                            kIdCorvantaShow, kIdCorvantaInterval, kIdWpEnable, kIdWpUrl, kIdWpId,
                            kIdWpApiKey, kIdWpShow, kIdWpInterval, kIdRigEnable, kIdRigHost,
                            kIdRigPort, kIdRigInterval, kIdRigMycall, kIdRigOperator,
                            kIdRigProgram, kIdRigTciReceiver, kIdRigOmnirigRig, kIdOpenService,
                            kIdCheckUpdates, kIdWsjtxEnable,
                            kIdWsjtxIp, kIdWsjtxPort, kIdWsjtxOtherPcs, kIdJs8callEnable,
                            kIdJs8callIp, kIdJs8callPort, kIdCorvantaRepost, kIdWpRepost,
                            kIdSaveReport, kIdNotifyPosting, kIdLoggerForward, kIdWsjtxForward,
                            kIdJs8callForward, kIdJs8callOtherPcs};
    // The size check and the counts work together: the counts find an id that is absent or
    // doubled, the size finds one that is not listed.
    EXPECT_EQ(ids.size(), std::size(expected));
    for (int id : expected) EXPECT_EQ(ids.count(id), 1u) << id;
}

// Uses the full height of a combo, so its dropped list must fit the client area as well. With the
// coordinates above, the lowest list ends at 380 and the bottom buttons at 404.
TEST(LayoutTable, ControlsFitTheClientAreaAndFixedSizesHold) {
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        const std::string name(c.text.begin(), c.text.end());
        EXPECT_GE(c.x, 0) << name;
        EXPECT_GE(c.y, 0) << name;
        EXPECT_LE(c.x + c.width, kClientWidth) << name << " id " << c.id;
        EXPECT_LE(c.y + c.height, kClientHeight) << name << " id " << c.id;
        if (c.kind == ControlKind::Checkbox) {
            EXPECT_EQ(c.height, 20) << name;
        }
        if (c.kind == ControlKind::IntervalCombo) {
            EXPECT_EQ(c.width, 120);
            EXPECT_EQ(c.height, 220);
        }
    }
}

// Where a control draws when closed: a drop-down list shows only its selection field.
struct Box {
    // right and bottom are the first positions outside the control, so two boxes that share an
    // edge do not overlap.
    int left, top, right, bottom;
};
Box closedBox(const ControlEntry& c) {
    const bool combo = c.kind == ControlKind::IntervalCombo || c.kind == ControlKind::ChoiceCombo;
    // A closed combo counts as 24 high whatever its entry says: one at y 160 with height 220 takes
    // 160 to 184, which leaves the row at 190 free.
    const int height = combo ? 24 : c.height;
    return {c.x, c.y, c.x + c.width, c.y + height};
}

TEST(LayoutTable, NoTwoControlsOfAPageOverlapAndNoneCoversTheTabTitles) {
    const std::vector<ControlEntry> controls = mainWindowLayout(kUrl);
    const Box tab = closedBox(controls.front());
    // Starts after the tab control, which encloses the page controls and would overlap every one
    // of them.
    for (size_t i = 1; i < controls.size(); ++i) {
        const ControlEntry& a = controls[i];
        const Box boxA = closedBox(a);
        const std::string nameA(a.text.begin(), a.text.end());
        if (a.page >= 0) {
            // Leaves 30 for the tab titles and 8 for the border below. With the tab control at 8
            // and 360 high, page controls must lie between 38 and 360.
            EXPECT_GE(boxA.top, tab.top + 30) << nameA;
            EXPECT_LE(boxA.bottom, tab.bottom - 8) << nameA;
        }
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const ControlEntry& b = controls[j];
            // Controls of two different pages may share a place. The bottom buttons have page -1
            // and are compared with the controls of every page. The rigPrograms mask is not looked
            // at, so rig controls that replace one another still need places of their own.
            if (a.page >= 0 && b.page >= 0 && a.page != b.page) continue;
            const Box boxB = closedBox(b);
            // Two boxes are apart as soon as one axis separates them. A label from 24 to 134 and
            // an edit starting at 150 are apart even at the same height.
            const bool apart = boxA.right <= boxB.left || boxB.right <= boxA.left ||
                               boxA.bottom <= boxB.top || boxB.bottom <= boxA.top;
            EXPECT_TRUE(apart) << nameA << " (page " << a.page << ", id " << a.id << ") and "
                               << std::string(b.text.begin(), b.text.end()) << " (id " << b.id
                               << ")";
        }
    }
}

TEST(LayoutTable, WpPageEndsWithItsEmptyClearTextWarningLine) {
    // Keeps the table's order, so the last entry is the control created last on that page.
    std::vector<ControlEntry> wp;
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        if (c.page == 1) wp.push_back(c);
    }
    // Both back() and the entry before it are read below.
    ASSERT_GE(wp.size(), 2u);
    const ControlEntry& warning = wp.back();
    EXPECT_EQ(warning.kind, ControlKind::Label);
    EXPECT_EQ(warning.role, LabelRole::WpClearTextWarning);
    EXPECT_EQ(warning.text, L"");
    // Under the last-post line, wide enough for the warning in a larger font.
    const ControlEntry& lastPost = wp[wp.size() - 2];
    EXPECT_EQ(lastPost.role, LabelRole::WpLastPost);
    // The last-post line ends at 226 + 18 = 244 and the warning starts at 256.
    EXPECT_GE(warning.y, lastPost.y + lastPost.height);
    EXPECT_GE(warning.width, 400);
    // Inside the page's border.
    const ControlEntry tab = mainWindowLayout(kUrl).front();
    EXPECT_GE(warning.x, tab.x + 8);
    // 24 + 410 = 434, against a limit of 8 + 444 - 8 = 444.
    EXPECT_LE(warning.x + warning.width, tab.x + tab.width - 8);
    EXPECT_LE(warning.y + warning.height, tab.y + tab.height - 8);
    int warnings = 0;
    // Adds 1 for each match over all pages, so a second warning label on another page would be
    // noticed too.
    for (const ControlEntry& c : mainWindowLayout(kUrl)) warnings += c.role == LabelRole::WpClearTextWarning;
    EXPECT_EQ(warnings, 1);
}

TEST(LayoutTable, ApiKeysAreMaskedAndPortsNumeric) {
    // Both sets are compared whole, so a control that gets one of these styles without being
    // listed fails just as one that loses it.
    std::set<int> password, number;
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        if (c.editStyle == EditStyle::Password) password.insert(c.id);
        if (c.editStyle == EditStyle::Number) number.insert(c.id);
    }
    EXPECT_EQ(password, (std::set<int>{kIdCorvantaApiKey, kIdWpApiKey}));
    EXPECT_EQ(number, (std::set<int>{kIdLoggerPort, kIdRigPort, kIdWsjtxPort, kIdJs8callPort,
                                     kIdCorvantaRepost, kIdWpRepost}));
}

TEST(LayoutTable, LivePageHasCaptionAndValueRows) {
    std::vector<ControlEntry> live;
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        if (c.page == kLivePage) live.push_back(c);
    }
    // Eleven rows of two labels. It stops the test because the loop indexes up to live[21].
    ASSERT_EQ(live.size(), 22u);
    for (int row = 0; row < 11; ++row) {
        // Captions and values alternate: row 3 has its caption at index 6 and its value at 7.
        // Creating all captions first would break this pairing.
        const ControlEntry& caption = live[2 * row];
        const ControlEntry& value = live[2 * row + 1];
        EXPECT_EQ(caption.text, kLiveCaptions[row]);
        EXPECT_EQ(value.text, L"-");
        EXPECT_EQ(value.role, LabelRole::LiveValue);
        // liveRow ties a value label to its row; the window ids of these labels are derived from
        // it in a later test.
        EXPECT_EQ(value.liveRow, row);
        EXPECT_EQ(value.y, caption.y);
    }
}

TEST(LayoutTable, ServiceTextsFollowTheBuiltInUrl) {
    struct Case {
        const wchar_t* url;
        const wchar_t* enableText;
        const wchar_t* openText;
    };
    // The second address has a port and a closing slash. The checkbox and button texts show only
    // the host, while the address label shows the whole string unchanged.
    const Case cases[] = {
        {L"https://corvanta.example", L"Enable posting to corvanta.example",
         L"Open corvanta.example"},
        {L"http://127.0.0.1:18080/", L"Enable posting to 127.0.0.1", L"Open 127.0.0.1"},
    };
    for (const Case& c : cases) {
        std::wstring enable, open, serverUrl;
        for (const ControlEntry& entry : mainWindowLayout(c.url)) {
            if (entry.id == kIdCorvantaEnable) enable = entry.text;
            if (entry.id == kIdOpenService) open = entry.text;
            // This label has id 0, so it is found by its place. If it moves, these coordinates
            // have to follow; otherwise serverUrl stays empty and the comparison fails.
            if (entry.page == 0 && entry.x == 150 && entry.y == 78) serverUrl = entry.text;
        }
        EXPECT_EQ(enable, c.enableText);
        EXPECT_EQ(open, c.openText);
        EXPECT_EQ(serverUrl, c.url);
    }
}

// Reduces the choices to their seconds so that a whole list can be compared at once.
std::vector<int> secondsOf(const std::vector<IntervalChoice>& choices) {
    std::vector<int> seconds;
    for (const IntervalChoice& c : choices) seconds.push_back(c.seconds);
    return seconds;
}

TEST(IntervalChoices, MinimumDropsShorterIntervals) {
    EXPECT_EQ(secondsOf(intervalChoices(0)), (std::vector<int>{1, 2, 5, 10, 30, 60, 120, 300}));
    // The minimum itself stays in the list: 30 is kept and 10 is dropped.
    EXPECT_EQ(secondsOf(intervalChoices(30)), (std::vector<int>{30, 60, 120, 300}));
    // 301 is one above the longest interval, so no choice is left and callers have to cope with an
    // empty list.
    EXPECT_TRUE(intervalChoices(301).empty());
    EXPECT_STREQ(intervalChoices(0).front().text, L"1 second");
    EXPECT_STREQ(intervalChoices(0)[1].text, L"2 seconds");
    EXPECT_STREQ(intervalChoices(0).back().text, L"300 seconds");
}

TEST(IntervalChoices, SelectionFallsBackToFirstItem) {
    struct Case {
        int minimum;
        int current;
        int index;
    };
    // A value that is not in the list selects index 0, not its nearest neighbour: 7 gives the
    // first item rather than 5 seconds. The index counts in the shortened list, so 60 is at 1 when
    // the minimum is 30. For an empty list the result is 0 as well, although no item has that
    // index.
    const Case cases[] = {{30, 45, 0}, {30, 60, 1}, {30, 5, 0}, {0, 300, 7},
                          {0, 7, 0},   {0, 2, 1},   {301, 300, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(intervalSelection(intervalChoices(c.minimum), c.current), c.index)
            << "minimum " << c.minimum << " current " << c.current;
    }
}

}  // namespace

namespace {

TEST(LayoutTable, LabelsThatCodeWritesHaveAWindowIdOfTheirOwn) {
    // Holds the ids of controls and of written labels together, so a label id that equals a
    // command id is found as a duplicate.
    std::multiset<int> ids;
    int written = 0;
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        const int id = windowIdOf(c);
        if (c.kind != ControlKind::Label) {
            EXPECT_EQ(id, c.id);
        } else if (c.role == LabelRole::None) {
            // A label without a role has window id 0. It is left out of ids, where many zeros
            // would count as duplicates.
            EXPECT_EQ(id, 0) << std::string(c.text.begin(), c.text.end());
            continue;
        } else {
            EXPECT_NE(id, 0);
            ++written;
        }
        ids.insert(id);
    }
    for (int id : ids) EXPECT_EQ(ids.count(id), 1u) << id;
    // last post twice, clear-text warning, UDP, rig, WSJT-X, JS8Call, update, report, three
    // forward checks, live
    EXPECT_EQ(written, 12 + 11);
    // Spells out which id belongs to which role, since the loop above would not notice two swapped
    // ids. Live values count up from kIdLiveValueFirst by row; rows 0 and 10 are the first and
    // last of the eleven. The other roles carry -1 as their row.
    const struct {
        LabelRole role;
        int liveRow;
        int id;
    } roles[] = {
        {LabelRole::CorvantaLastPost, -1, kIdCorvantaLastPost},
        {LabelRole::WpLastPost, -1, kIdWpLastPost},
        {LabelRole::WpClearTextWarning, -1, kIdWpClearText},
        {LabelRole::LoggerState, -1, kIdLoggerState},
        {LabelRole::RigState, -1, kIdRigState},
        {LabelRole::WsjtxState, -1, kIdWsjtxState},
        {LabelRole::Js8callState, -1, kIdJs8callState},
        {LabelRole::UpdateStatus, -1, kIdUpdateStatus},
        {LabelRole::ReportStatus, -1, kIdReportStatus},
        {LabelRole::LoggerForwardCheck, -1, kIdLoggerForwardCheck},
        {LabelRole::WsjtxForwardCheck, -1, kIdWsjtxForwardCheck},
        {LabelRole::Js8callForwardCheck, -1, kIdJs8callForwardCheck},
        {LabelRole::LiveValue, 0, kIdLiveValueFirst},
        {LabelRole::LiveValue, 10, kIdLiveValueFirst + 10},
    };
    for (const auto& r : roles) {
        // Only role and liveRow are set and the rest keeps its defaults, so these two have to be
        // enough to find the id.
        ControlEntry label;
        label.role = r.role;
        label.liveRow = r.liveRow;
        EXPECT_EQ(windowIdOf(label), r.id);
    }
}

}  // namespace

namespace {

// The rig page offers each program once, in the order of the setting's values, the default
// first and saying so.
TEST(LayoutTable, RigProgramChoiceListsEveryProgramInTheSettingsOrder) {
    std::vector<std::wstring> texts;
    // The choice arrays end with a null pointer, and this loop relies on it to stop.
    for (const wchar_t* const* t = kRigProgramChoices; *t != nullptr; ++t) texts.push_back(*t);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Ham Radio Deluxe (default)", L"Hamlib rigctld",
                                                L"FLRig", L"FlexRadio SmartSDR",
                                                L"TCI (SDR programs)", L"OmniRig"}));
    // A program added to the setting needs a text here too, and the other way round.
    EXPECT_EQ(static_cast<int>(texts.size()), kRigProgramCount);
    EXPECT_EQ(defaultSettings().rigProgram, kRigProgramHrd);
    // TCI's receiver, one item per value of its setting.
    std::vector<std::wstring> receivers;
    for (const wchar_t* const* t = kTciReceiverChoices; *t != nullptr; ++t) receivers.push_back(*t);
    EXPECT_EQ(receivers, (std::vector<std::wstring>{L"0 (RX1)", L"1 (RX2)"}));
    // Counts the keys up to their closing null. There must be as many as there are texts, or an
    // item would have no key.
    size_t keys = 0;
    while (kTciReceiverKeys[keys] != nullptr) ++keys;
    EXPECT_EQ(receivers.size(), keys);
    EXPECT_EQ(defaultSettings().tciReceiver, 0);
    std::vector<int> combos;
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        if (c.kind != ControlKind::ChoiceCombo) continue;
        combos.push_back(c.id);
        // Compares the addresses of the arrays, not their texts: each combo must point at its own
        // list.
        EXPECT_EQ(c.choiceTexts, c.id == kIdRigProgram      ? kRigProgramChoices
                                 : c.id == kIdRigTciReceiver ? kTciReceiverChoices
                                                             : kOmnirigRigChoices);
        EXPECT_EQ(c.page, 4);
    }
    // In creation order, which is why the radio choice comes before the TCI receiver.
    EXPECT_EQ(combos, (std::vector<int>{kIdRigProgram, kIdRigOmnirigRig, kIdRigTciReceiver}));
    // Joining the two items checks both in one comparison; the next line checks that the list ends
    // there.
    EXPECT_EQ(std::wstring(kOmnirigRigChoices[0]) + kOmnirigRigChoices[1], L"Rig 1Rig 2");
    EXPECT_EQ(kOmnirigRigChoices[2], nullptr);
}

// OmniRig is reached on this PC: its radio shows instead of the host and port, and only for it;
// TCI's receiver shows only for TCI.
TEST(LayoutTable, RigRowsShowForTheProgramsThatNeedThem) {
    std::map<int, uint32_t> programs;
    std::vector<std::wstring> hiddenLabels;
    for (const ControlEntry& c : mainWindowLayout(kUrl)) {
        if (c.page != kRigPage) {
            // Bit n of rigPrograms stands for program n, and all bits set means the control shows
            // for each of them. Controls outside the rig page must not depend on the program.
            EXPECT_EQ(c.rigPrograms, ~0u) << c.id;
            continue;
        }
        // Labels all have id 0 and would overwrite one another in the map, so those with a
        // restricted mask are collected by text instead.
        if (c.id != 0) programs[c.id] = c.rigPrograms;
        if (c.kind == ControlKind::Label && c.rigPrograms != ~0u) hiddenLabels.push_back(c.text);
    }
    const uint32_t omnirig = 1u << kRigProgramOmnirig;
    for (int id : {kIdRigHost, kIdRigPort}) {
        for (int32_t program = 0; program < kRigProgramCount; ++program) {
            // Checks one bit per program: set for all but kRigProgramOmnirig. An id that is not on
            // the rig page reads as mask 0 from the map and fails here.
            EXPECT_EQ((programs[id] & (1u << program)) != 0, program != kRigProgramOmnirig) << id;
        }
    }
    // Compared as a whole mask, so the radio choice may show for this one program and no other.
    EXPECT_EQ(programs[kIdRigOmnirigRig], omnirig);
    EXPECT_EQ(programs[kIdRigTciReceiver], 1u << kRigProgramTci);
    for (int id : {kIdRigEnable, kIdRigProgram, kIdRigInterval, kIdRigMycall, kIdRigOperator}) {
        EXPECT_EQ(programs[id], ~0u) << id;
    }
    // The labels of the host, port and receiver fields, in creation order. A label that lost its
    // mask would stay visible beside a hidden field and drops out of this list.
    EXPECT_EQ(hiddenLabels, (std::vector<std::wstring>{L"Host", L"Port", L"TCI RX"}));
}

}  // namespace
