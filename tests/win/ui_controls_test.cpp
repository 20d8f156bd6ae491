// The control factories, the font, the Show/Hide toggle and the live-label writers on real
// Win32 controls. The controls are message-only windows, so no display is needed; a combo box
// cannot be made that way (its list needs the desktop), so the interval combos are left to the
// end-to-end tests.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/logger/logger_state_text.h"
#include "tests/win/message_windows.h"
#include "ui/control_ids.h"
#include "ui/live_text.h"
#include "ui/layout_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"

namespace {

class UiControls : public ::testing::Test {
protected:
    void SetUp() override {
        // Message-only windows need no display, so the tests also run where there is none.
        parent = messageWindowRoot();
        ASSERT_NE(parent, nullptr);
        controls.window = parent;
    }
    void TearDown() override {
        for (HWND control : made) {
            if (IsWindow(control)) DestroyWindow(control);
        }
        deleteUiFont(controls.look);
    }
    // A control of this test, destroyed after it.
    HWND keep(HWND control) {
        made.push_back(control);
        return control;
    }

    HWND parent = nullptr;
    std::vector<HWND> made;
    // The look of the controls made here: 96 dpi unless a test says otherwise.
    WindowControls controls;
};

TEST_F(UiControls, ScaleForDpiRoundsToNearest) {
    struct Case {
        int dpi;
        int value;
        int scaled;
    };
    const Case cases[] = {{96, 444, 444}, {144, 444, 666}, {144, 45, 68}, {144, 23, 35},
                          {120, 22, 28},  {192, 378, 756}};
    for (const Case& c : cases) {
        controls.look.dpi = c.dpi;
        EXPECT_EQ(scaleForDpi(controls.look, c.value), c.scaled) << c.dpi << " " << c.value;
    }
}

TEST_F(UiControls, FontIsSegoeUiTwelvePixelsScaled) {
    for (int dpi : {96, 144}) {
        controls.look.dpi = dpi;
        createUiFont(controls.look);
        ASSERT_NE(controls.look.font, nullptr);
        LOGFONTW font = {};
        ASSERT_EQ(GetObjectW(controls.look.font, sizeof(font), &font), static_cast<int>(sizeof(font)));
        EXPECT_EQ(std::wstring(font.lfFaceName), L"Segoe UI");
        EXPECT_EQ(font.lfHeight, -MulDiv(12, dpi, 96));
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfQuality, CLEARTYPE_QUALITY);
        EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
        deleteUiFont(controls.look);
    }
}

TEST_F(UiControls, FactoriesScaleAndSetTheFont) {
    controls.look.dpi = 144;
    createUiFont(controls.look);
    HWND box = keep(createCheckbox(controls.look, parent, 1050, L"Enable", 24, 48, 320));
    ASSERT_NE(box, nullptr);
    RECT r = {};
    GetWindowRect(box, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 36);
    EXPECT_EQ(r.top, 72);
    EXPECT_EQ(r.right - r.left, 480);
    EXPECT_EQ(r.bottom - r.top, 30);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)), controls.look.font);
    EXPECT_EQ(GetDlgCtrlID(box), 1050);
}

TEST_F(UiControls, ReadWindowTextTakesTheWholeText) {
    HWND edit = keep(createEdit(controls.look, parent, 1051, 150, 104, 140, 22, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(readWindowText(edit), L"");
    const std::wstring text = L"  QX7KB \u00e9\u2014" + std::wstring(300, L'x');
    SetWindowTextW(edit, text.c_str());
    EXPECT_EQ(readWindowText(edit), text);
}

TEST_F(UiControls, LoggerStateLabelUsesTheTypedAddress) {
    HWND stateLabel = keep(createLabel(controls.look, parent, L"Stopped", 24, 180, 400, 18, kIdLoggerState));
    HWND ipEdit = keep(createEdit(controls.look, parent, 1010, 150, 76, 140, 22, 0));
    struct Case {
        const wchar_t* typed;
        int state;
        int port;
    };
    // The texts are the core's (tests/core/logger_state_text_test.cpp); here the label shows the one
    // for the address typed in the form at that moment.
    const Case cases[] = {
        {L"", 2, 12060},          {L"127.0.0.1", 1, 2333}, {L" 127.0.0.1 ", 1, 2333},
        {L"localhost", 2, 12060}, {L"127.0.0.1", 2, 12060}, {L"127.0.0.1", 0, 12060},
        {L"10.0.0.7", 1, 12060},  {L"127.0.0.1", 5, 12060},
    };
    for (const Case& c : cases) {
        SetWindowTextW(ipEdit, c.typed);
        setLoggerStateLabel(controls, static_cast<LoggerState>(c.state), c.port);
        EXPECT_EQ(readWindowText(stateLabel), loggerStateText(static_cast<LoggerState>(c.state), c.port, c.typed))
            << c.state << " " << c.port;
    }
    SetWindowTextW(ipEdit, L"10.0.0.7");
    setLoggerStateLabel(controls, kLoggerListening, 2333);
    EXPECT_NE(readWindowText(stateLabel).find(L"10.0.0.7"), std::wstring::npos);
    DestroyWindow(stateLabel);
    // No label: nothing to write, nothing fails.
    setLoggerStateLabel(controls, kLoggerListening, 12060);
}

TEST_F(UiControls, PostResultWritesOnlyItsTargetsLabel) {
    HWND corvanta =
        keep(createLabel(controls.look, parent, L"Last post: -", 24, 196, 380, 18, kIdCorvantaLastPost));
    HWND wp = keep(createLabel(controls.look, parent, L"Last post: -", 24, 196, 380, 18, kIdWpLastPost));
    handlePostResult(controls, 1, 0);
    EXPECT_EQ(readWindowText(wp), L"Last post: FAILED");
    EXPECT_EQ(readWindowText(corvanta), L"Last post: -");
    handlePostResult(controls, 0, 1);
    EXPECT_EQ(readWindowText(corvanta), L"Last post: OK");
    handlePostResult(controls, 7, 1);
    EXPECT_EQ(readWindowText(wp), L"Last post: OK");
    // Without a WP label a WP result changes nothing, in particular not the Corvanta label.
    DestroyWindow(wp);
    handlePostResult(controls, 1, 0);
    EXPECT_EQ(readWindowText(corvanta), L"Last post: OK");
}

TEST_F(UiControls, ShowTabPageShowsOnlyThatPage) {
    HWND labels[kPageCount];
    for (int page = 0; page < kPageCount; ++page) {
        labels[page] = keep(createLabel(controls.look, parent, L"x", 24, 48, 100, 18));
        controls.pageControls[page].push_back(labels[page]);
        // Shown for every rig program, as a row that names none is.
        controls.pagePrograms[page].push_back(~0u);
    }
    for (int shown : {4, 0, 6}) {
        showTabPage(controls, shown);
        for (int page = 0; page < kPageCount; ++page) {
            const bool visible = (GetWindowLongW(labels[page], GWL_STYLE) & WS_VISIBLE) != 0;
            EXPECT_EQ(visible, page == shown) << shown << " " << page;
        }
    }
}

TEST_F(UiControls, ShowButtonTogglesTheMaskAndItsText) {
    struct Page {
        int buttonId;
        int editId;
        bool* apiKeyShown;
    };
    const Page pages[] = {{1053, 1052, &controls.corvantaKeyShown},
                          {1064, 1063, &controls.wpKeyShown}};
    for (const Page& page : pages) {
        HWND apiKeyEdit = keep(createEdit(controls.look, parent, page.editId, 150, 132, 200, 22, ES_PASSWORD));
        HWND showButton = keep(createButton(controls.look, parent, page.buttonId, L"Show", 358, 132, 52, 22));
        SetWindowTextW(apiKeyEdit, L"secret");
        EXPECT_NE(SendMessageW(apiKeyEdit, EM_GETPASSWORDCHAR, 0, 0), 0);

        EXPECT_TRUE(handleFormCommand(controls, page.buttonId));
        EXPECT_EQ(SendMessageW(apiKeyEdit, EM_GETPASSWORDCHAR, 0, 0), 0);
        EXPECT_EQ(readWindowText(showButton), L"Hide");
        EXPECT_TRUE(*page.apiKeyShown);

        EXPECT_TRUE(handleFormCommand(controls, page.buttonId));
        EXPECT_EQ(SendMessageW(apiKeyEdit, EM_GETPASSWORDCHAR, 0, 0), L'*');
        EXPECT_EQ(readWindowText(showButton), L"Show");
        EXPECT_FALSE(*page.apiKeyShown);
        EXPECT_EQ(readWindowText(apiKeyEdit), L"secret");
    }
}

TEST_F(UiControls, CommandsOfOtherOwnersAreLeftAlone) {
    for (int id : {1, 2, 1031, 1041, 1081, 2001, 2002, 9999}) {
        EXPECT_FALSE(handleFormCommand(controls, id)) << id;
    }
}

}  // namespace
