// buildMainWindowControls on message-only windows: the tab items, the controls by id, the page
// lists and the values filled in from Settings. Combo boxes cannot be created without a
// display, so they are missing here, as any control that fails to be created is; the
// end-to-end tests see them in the real window.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/win/message_windows.h"
#include "ui/control_ids.h"
#include "ui/layout_table.h"
#include "ui/layout_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"

namespace {

// Builds the main window's controls in the shared message-only root from one fixed Settings, then
// checks them from outside: by id through control(), and by place in controls.pageControls. SetUp
// builds a new set before each test and TearDown destroys it, because the root outlives the
// fixture and a leftover control would answer the next test's lookup by id. Some tests look at the
// controls as built; others type into the fields, then call showClearTextWarning or
// readSettingsForm and compare what comes out.
class MainWindowBuild : public ::testing::Test {
protected:
    void SetUp() override {
        Settings& s = settings;
        s.corvanta.enabled = true;
        s.corvanta.id = L"CV-17";
        s.corvanta.apiKey = L"cv-key";
        s.wp.enabled = false;
        s.wp.url = L"https://wp.example.org/board";
        s.wp.id = L"WP-3";
        s.wp.apiKey = L"wp-key";
        s.loggerEnabled = false;
        s.loggerIp = L"127.0.0.1";
        s.loggerPort = 2333;
        s.startMinimized = true;
        s.updateCheck = false;
        s.notifyPosting = false;
        s.rigEnabled = true;
        s.rigHost = L"hrd.invalid";
        s.rigPort = 4532;
        s.rigMycall = L"QX7KB";
        s.rigOperator = L"QX7OP";
        window = messageWindowRoot();
        // A fatal failure here leaves SetUp before anything is built and the test body is not run;
        // TearDown still is, and then finds empty page lists.
        ASSERT_NE(window, nullptr);
        buildMainWindowControls(window, controls, settings, false);
    }
    void TearDown() override {
        // The page lists hold only controls that were created, so each handle in them can be
        // destroyed without a check.
        for (auto& page : controls.pageControls) {
            for (HWND control : page) DestroyWindow(control);
        }
        // The controls on no page.
        for (int id : {kIdTabControl, kIdSave, kIdExit}) {
            // GetDlgItem gives null for a control that was not created, which skips it.
            if (HWND control = GetDlgItem(window, id)) DestroyWindow(control);
        }
    }
    HWND control(int id) const { return GetDlgItem(window, id); }
    Settings settings;
    WindowControls controls;
    // The root belongs to the whole process: TearDown destroys the controls in it and must leave
    // the window itself alone.
    HWND window = nullptr;
};

std::wstring text(HWND control) { return readWindowText(control); }
bool checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// Reads the control's own style bit. IsWindowVisible would also ask whether every parent is
// visible, and the message-only root never is, so it would say no for each control.
bool visible(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

TEST_F(MainWindowBuild, TabControlHasTheEightPages) {
    ASSERT_NE(control(kIdTabControl), nullptr);
    const wchar_t* titles[] = {L"Corvanta Dashboard", L"WP Dashboard", L"UDP Receiver",
                               L"WSJT-X / JS8Call", L"Rig control", L"Live Status",
                               L"Application settings", L"Help"};
    // Fatal, so that the loop below only asks for items that exist.
    ASSERT_EQ(SendMessageW(control(kIdTabControl), TCM_GETITEMCOUNT, 0, 0), 8);
    for (int i = 0; i < 8; ++i) {
        wchar_t buffer[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        // The size counts the terminating null, so up to 63 characters of a title fit.
        item.cchTextMax = 64;
        SendMessageW(control(kIdTabControl), TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(buffer), titles[i]);
    }
    // The literal pins the number behind kIdTabControl; the lookups elsewhere use the constant and
    // would not notice if it changed.
    EXPECT_EQ(GetDlgCtrlID(control(kIdTabControl)), 1000);
}

TEST_F(MainWindowBuild, PageListsHoldEveryCreatedControlOfTheirPage) {
    // Every entry of the layout table on its page, except an interval combo that could not be
    // created (as without a display); how many there are is the layout table's fact.
    size_t expected[kPageCount] = {};
    for (const ControlEntry& entry : mainWindowLayout(kCorvantaServiceUrl)) {
        // A negative page marks a control that belongs to no page, so it is in none of the lists
        // compared below.
        if (entry.page < 0) continue;
        // Only the three interval combos named here, and choice combos, may be missing. An absent
        // control of any other kind is still counted, so the size check below fails for its page:
        // with 12 entries, one of them a choice combo not created, 11 are expected; with a missing
        // edit field it stays 12 against a list of 11.
        const bool missingCombo = (entry.kind == ControlKind::IntervalCombo &&
                                   ((entry.id == kIdCorvantaInterval && !control(kIdCorvantaInterval)) ||
                                    (entry.id == kIdWpInterval && !control(kIdWpInterval)) ||
                                    (entry.id == kIdRigInterval && !control(kIdRigInterval)))) ||
                                  (entry.kind == ControlKind::ChoiceCombo && !control(entry.id));
        if (!missingCombo) ++expected[entry.page];
    }
    for (int page = 0; page < kPageCount; ++page) {
        EXPECT_EQ(controls.pageControls[page].size(), expected[page]) << page;
        for (HWND control : controls.pageControls[page]) {
            // Right after the build the controls of kCorvantaPage carry WS_VISIBLE and those of
            // the other pages do not.
            EXPECT_EQ(visible(control), page == kCorvantaPage) << page;
        }
    }
}

TEST_F(MainWindowBuild, FieldsAreFilledFromSettings) {
    EXPECT_TRUE(checked(control(kIdCorvantaEnable)));
    EXPECT_EQ(text(control(kIdCorvantaId)), L"CV-17");
    EXPECT_EQ(text(control(kIdCorvantaApiKey)), L"cv-key");
    EXPECT_FALSE(checked(control(kIdWpEnable)));
    EXPECT_EQ(text(control(kIdWpUrl)), L"https://wp.example.org/board");
    EXPECT_EQ(text(control(kIdWpId)), L"WP-3");
    EXPECT_EQ(text(control(kIdWpApiKey)), L"wp-key");
    EXPECT_FALSE(checked(control(kIdLoggerEnable)));
    EXPECT_EQ(text(control(kIdLoggerIp)), L"127.0.0.1");
    // The port is a number in Settings and decimal text in its field: 2333 becomes "2333".
    EXPECT_EQ(text(control(kIdLoggerPort)), L"2333");
    EXPECT_TRUE(checked(control(kIdRigEnable)));
    EXPECT_EQ(text(control(kIdRigHost)), L"hrd.invalid");
    EXPECT_EQ(text(control(kIdRigPort)), L"4532");
    EXPECT_EQ(text(control(kIdRigMycall)), L"QX7KB");
    EXPECT_EQ(text(control(kIdRigOperator)), L"QX7OP");
    EXPECT_EQ(text(control(kIdRigState)), L"Enabled");
    EXPECT_TRUE(checked(control(kIdStartMinimized)));
    EXPECT_FALSE(checked(control(kIdUpdateCheck)));
    EXPECT_FALSE(checked(control(kIdNotifyPosting)));
    EXPECT_FALSE(checked(control(kIdDemoSource)));
}

TEST_F(MainWindowBuild, WpWarningLineFollowsTheUrlInItsField) {
    ASSERT_NE(control(kIdWpClearText), nullptr);
    // The warning label must be the last entry of its page's list.
    EXPECT_EQ(controls.pageControls[kWpPage].back(), control(kIdWpClearText));
    EXPECT_EQ(text(control(kIdWpClearText)), L"");  // https in the settings
    const struct {
        const wchar_t* url;
        const wchar_t* warning;
    } steps[] = {
        {L"http://wp.example.org/board", L"Not encrypted: the API key is sent in clear text"},
        {L"http://localhost:8080/board", L""},
        {L"HTTP://192.168.1.20/wp", L"Not encrypted: the API key is sent in clear text"},
        {L"https://wp.example.org/board", L""},
    };
    for (const auto& step : steps) {
        SetWindowTextW(control(kIdWpUrl), step.url);
        // The parent here is the message-only root, not the program's own window, so the refresh
        // after a change of the field is called by hand.
        showClearTextWarning(controls);
        EXPECT_EQ(text(control(kIdWpClearText)), step.warning) << step.url;
    }
}

TEST_F(MainWindowBuild, ReadingTheFilledFormGivesTheSettingsBack) {
    Settings back;
    // A wrong address put in beforehand shows that the read overwrites it: the service URL comes
    // from the constant, not from what the caller had.
    back.corvanta.url = L"https://elsewhere.invalid";
    readSettingsForm(controls, back);
    EXPECT_EQ(back.corvanta.enabled, settings.corvanta.enabled);
    EXPECT_EQ(back.corvanta.id, settings.corvanta.id);
    EXPECT_EQ(back.corvanta.apiKey, settings.corvanta.apiKey);
    EXPECT_EQ(back.corvanta.url, std::wstring(kCorvantaServiceUrl));
    EXPECT_EQ(back.wp.enabled, settings.wp.enabled);
    EXPECT_EQ(back.wp.url, settings.wp.url);
    EXPECT_EQ(back.wp.id, settings.wp.id);
    EXPECT_EQ(back.wp.apiKey, settings.wp.apiKey);
    EXPECT_EQ(back.loggerEnabled, settings.loggerEnabled);
    EXPECT_EQ(back.loggerIp, settings.loggerIp);
    EXPECT_EQ(back.loggerPort, settings.loggerPort);
    EXPECT_EQ(back.rigEnabled, settings.rigEnabled);
    EXPECT_EQ(back.rigHost, settings.rigHost);
    EXPECT_EQ(back.rigPort, settings.rigPort);
    EXPECT_EQ(back.rigMycall, settings.rigMycall);
    EXPECT_EQ(back.rigOperator, settings.rigOperator);
    EXPECT_EQ(back.startMinimized, settings.startMinimized);
    EXPECT_EQ(back.updateCheck, settings.updateCheck);
}

TEST_F(MainWindowBuild, ReadingKeepsTheFormRules) {
    // Blanks around the address are trimmed off by the read.
    SetWindowTextW(control(kIdLoggerIp), L"  10.0.0.2 ");
    // Above 65535, the highest port number, so the read gives the default port; the 0 typed into
    // the rig port below does the same.
    SetWindowTextW(control(kIdLoggerPort), L"70000");
    SetWindowTextW(control(kIdRigHost), L"");
    SetWindowTextW(control(kIdRigPort), L"0");
    Settings back;
    // Ports that are neither typed nor a default: if the read left a bad field's value untouched,
    // the 1 would still be there.
    back.loggerPort = 1;
    back.rigPort = 1;
    readSettingsForm(controls, back);
    EXPECT_EQ(back.loggerIp, L"10.0.0.2");
    EXPECT_EQ(back.loggerPort, kDefaultLoggerPort);
    EXPECT_EQ(back.rigHost, L"127.0.0.1");
    EXPECT_EQ(back.rigPort, kDefaultHrdPort);
}

TEST_F(MainWindowBuild, LiveLabelsStartWithTheirTexts) {
    EXPECT_EQ(text(control(kIdLoggerState)), L"Stopped");
    EXPECT_EQ(text(control(kIdCorvantaLastPost)), L"Last post: -");
    EXPECT_EQ(text(control(kIdWpLastPost)), L"Last post: -");
    // Both labels show the same text, so the two checks above would also pass if the ids led to
    // one label; this tells them apart.
    EXPECT_NE(control(kIdCorvantaLastPost), control(kIdWpLastPost));
    ASSERT_NE(control(kIdUpdateStatus), nullptr);
    EXPECT_EQ(text(control(kIdUpdateStatus)), L"");
    for (int row = 0; row < kLiveRowCount; ++row) {
        ASSERT_NE(control(kIdLiveValueFirst + row), nullptr) << row;
        EXPECT_EQ(text(control(kIdLiveValueFirst + row)), L"-") << row;
        // Each value label follows its caption in the Live Status page's list.
        EXPECT_EQ(controls.pageControls[kLivePage][2 * row + 1], control(kIdLiveValueFirst + row)) << row;
    }
    // Captions stand at the even places, 2 * row: place 0 is the caption of row 0 and place 20
    // that of row 10.
    EXPECT_EQ(text(controls.pageControls[kLivePage][0]), L"Freq (MHz)");
    EXPECT_EQ(text(controls.pageControls[kLivePage][20]), L"Location");
}

}  // namespace
