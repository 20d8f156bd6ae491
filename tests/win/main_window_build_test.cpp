// buildMainWindowControls on message-only windows: the tab items, the kept handles, the page
// lists and the values filled in from Settings. Combo boxes cannot be created without a
// display, so they are missing here, as any control that fails to be created is; the
// end-to-end tests see them in the real window.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/control_ids.h"
#include "ui/layout_table.h"
#include "ui/ui_win.h"

namespace {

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
        s.udpEnabled = false;
        s.udpIp = L"127.0.0.1";
        s.udpPort = 2333;
        s.startMinimized = true;
        s.updateCheck = false;
        s.hrdEnabled = true;
        s.hrdHost = L"hrd.invalid";
        s.hrdPort = 4532;
        s.hrdMycall = L"QX7KB";
        s.hrdOperator = L"QX7OP";
        buildMainWindowControls(HWND_MESSAGE, controls, settings, false);
    }
    void TearDown() override {
        for (auto& page : controls.pageControls) {
            for (HWND control : page) DestroyWindow(control);
        }
        if (controls.tabControl) DestroyWindow(controls.tabControl);
    }
    Settings settings;
    WindowControls controls;
};

std::wstring text(HWND control) { return readWindowText(control); }
bool checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool visible(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

TEST_F(MainWindowBuild, TabControlHasTheSevenPages) {
    ASSERT_NE(controls.tabControl, nullptr);
    const wchar_t* titles[] = {L"Corvanta Dashboard", L"WP Dashboard", L"UDP Receiver",
                               L"HRD (TCP)", L"Live Status", L"Application settings", L"Help"};
    ASSERT_EQ(SendMessageW(controls.tabControl, TCM_GETITEMCOUNT, 0, 0), 7);
    for (int i = 0; i < 7; ++i) {
        wchar_t buffer[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(controls.tabControl, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(buffer), titles[i]);
    }
    EXPECT_EQ(GetDlgCtrlID(controls.tabControl), 1000);
}

TEST_F(MainWindowBuild, PageListsHoldEveryCreatedControlOfTheirPage) {
    // Every entry of the layout table on its page, except an interval combo that could not be
    // created (as without a display); how many there are is the layout table's fact.
    size_t expected[kPageCount] = {};
    for (const ControlEntry& entry : mainWindowLayout(kCorvantaServiceUrl)) {
        if (entry.page < 0) continue;
        const bool missingCombo = entry.kind == ControlKind::IntervalCombo &&
                                  ((entry.id == kIdCorvantaInterval && !controls.corvanta.intervalCombo) ||
                                   (entry.id == kIdWpInterval && !controls.wp.intervalCombo) ||
                                   (entry.id == kIdHrdInterval && !controls.hrdIntervalCombo));
        if (!missingCombo) ++expected[entry.page];
    }
    for (int page = 0; page < kPageCount; ++page) {
        EXPECT_EQ(controls.pageControls[page].size(), expected[page]) << page;
        for (HWND control : controls.pageControls[page]) {
            EXPECT_EQ(visible(control), page == 0) << page;
        }
    }
}

TEST_F(MainWindowBuild, FieldsAreFilledFromSettings) {
    EXPECT_TRUE(checked(controls.corvanta.enabledBox));
    EXPECT_EQ(text(controls.corvanta.idEdit), L"CV-17");
    EXPECT_EQ(text(controls.corvanta.apiKeyEdit), L"cv-key");
    EXPECT_FALSE(checked(controls.wp.enabledBox));
    EXPECT_EQ(text(controls.wp.urlEdit), L"https://wp.example.org/board");
    EXPECT_EQ(text(controls.wp.idEdit), L"WP-3");
    EXPECT_EQ(text(controls.wp.apiKeyEdit), L"wp-key");
    EXPECT_FALSE(checked(controls.udpEnableBox));
    EXPECT_EQ(text(controls.udpIpEdit), L"127.0.0.1");
    EXPECT_EQ(text(controls.udpPortEdit), L"2333");
    EXPECT_TRUE(checked(controls.hrdEnableBox));
    EXPECT_EQ(text(controls.hrdHostEdit), L"hrd.invalid");
    EXPECT_EQ(text(controls.hrdPortEdit), L"4532");
    EXPECT_EQ(text(controls.hrdMycallEdit), L"QX7KB");
    EXPECT_EQ(text(controls.hrdOperatorEdit), L"QX7OP");
    EXPECT_EQ(text(controls.hrdStateLabel), L"Enabled");
    EXPECT_TRUE(checked(controls.startMinimizedBox));
    EXPECT_FALSE(checked(controls.updateCheckBox));
    EXPECT_FALSE(checked(controls.testModeBox));
}

TEST_F(MainWindowBuild, WpWarningLineFollowsTheUrlInItsField) {
    ASSERT_NE(controls.wp.clearTextLabel, nullptr);
    EXPECT_EQ(controls.pageControls[1].back(), controls.wp.clearTextLabel);
    EXPECT_EQ(text(controls.wp.clearTextLabel), L"");  // https in the settings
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
        SetWindowTextW(controls.wp.urlEdit, step.url);
        showClearTextWarning(controls);
        EXPECT_EQ(text(controls.wp.clearTextLabel), step.warning) << step.url;
    }
}

TEST_F(MainWindowBuild, ReadingTheFilledFormGivesTheSettingsBack) {
    Settings back;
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
    EXPECT_EQ(back.udpEnabled, settings.udpEnabled);
    EXPECT_EQ(back.udpIp, settings.udpIp);
    EXPECT_EQ(back.udpPort, settings.udpPort);
    EXPECT_EQ(back.hrdEnabled, settings.hrdEnabled);
    EXPECT_EQ(back.hrdHost, settings.hrdHost);
    EXPECT_EQ(back.hrdPort, settings.hrdPort);
    EXPECT_EQ(back.hrdMycall, settings.hrdMycall);
    EXPECT_EQ(back.hrdOperator, settings.hrdOperator);
    EXPECT_EQ(back.startMinimized, settings.startMinimized);
    EXPECT_EQ(back.updateCheck, settings.updateCheck);
}

TEST_F(MainWindowBuild, ReadingKeepsTheFormRules) {
    SetWindowTextW(controls.udpIpEdit, L"  10.0.0.2 ");
    SetWindowTextW(controls.udpPortEdit, L"70000");
    SetWindowTextW(controls.hrdHostEdit, L"");
    SetWindowTextW(controls.hrdPortEdit, L"0");
    Settings back;
    back.udpPort = 1;
    back.hrdPort = 1;
    readSettingsForm(controls, back);
    EXPECT_EQ(back.udpIp, L"10.0.0.2");
    EXPECT_EQ(back.udpPort, kDefaultUdpPort);
    EXPECT_EQ(back.hrdHost, L"127.0.0.1");
    EXPECT_EQ(back.hrdPort, kDefaultHrdPort);
}

TEST_F(MainWindowBuild, LiveLabelsStartWithTheirTexts) {
    EXPECT_EQ(text(controls.udpStateLabel), L"Stopped");
    EXPECT_EQ(text(controls.corvanta.lastPostLabel), L"Last post: -");
    EXPECT_EQ(text(controls.wp.lastPostLabel), L"Last post: -");
    EXPECT_NE(controls.corvanta.lastPostLabel, controls.wp.lastPostLabel);
    ASSERT_NE(controls.updateStatusLabel, nullptr);
    EXPECT_EQ(text(controls.updateStatusLabel), L"");
    for (int row = 0; row < kLiveRowCount; ++row) {
        ASSERT_NE(controls.liveValueLabels[row], nullptr) << row;
        EXPECT_EQ(text(controls.liveValueLabels[row]), L"-") << row;
        // Each value label follows its caption in the Live Status page's list.
        EXPECT_EQ(controls.pageControls[4][2 * row + 1], controls.liveValueLabels[row]) << row;
    }
    EXPECT_EQ(text(controls.pageControls[4][0]), L"Freq (MHz)");
    EXPECT_EQ(text(controls.pageControls[4][20]), L"Location");
}

}  // namespace
