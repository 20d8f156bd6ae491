// buildMainWindowControls on message-only windows: the tab items, the kept handles, the page
// lists and the values filled in from Settings. Combo boxes cannot be created without a
// display, so they are missing here, as any control that fails to be created is; the
// end-to-end tests see them in the real window.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "app/app_state_win.h"
#include "ui/ui_win.h"

namespace {

void forgetControls() {
    appState.tabControl = nullptr;
    appState.corvantaControls = TargetControls();
    appState.wpControls = TargetControls();
    appState.udpEnableBox = appState.udpIpEdit = appState.udpPortEdit = nullptr;
    appState.udpStateLabel = nullptr;
    appState.hrdEnableBox = appState.hrdHostEdit = appState.hrdPortEdit = nullptr;
    appState.hrdIntervalCombo = appState.hrdMycallEdit = appState.hrdOperatorEdit = nullptr;
    appState.hrdStateLabel = nullptr;
    for (HWND& label : appState.liveValueLabels) label = nullptr;
    appState.startMinimizedBox = appState.startWithWindowsBox = nullptr;
    appState.testModeBox = appState.updateCheckBox = appState.updateStatusLabel = nullptr;
    for (auto& page : appState.pageControls) page.clear();
}

class MainWindowBuild : public ::testing::Test {
protected:
    void SetUp() override {
        forgetControls();
        savedSettings = appState.settings;
        Settings& s = appState.settings;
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
        buildMainWindowControls(HWND_MESSAGE);
    }
    void TearDown() override {
        for (auto& page : appState.pageControls) {
            for (HWND control : page) DestroyWindow(control);
        }
        if (appState.tabControl) DestroyWindow(appState.tabControl);
        forgetControls();
        appState.settings = savedSettings;
    }
    Settings savedSettings;
};

std::wstring text(HWND control) { return readWindowText(control); }
bool checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool visible(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

TEST_F(MainWindowBuild, TabControlHasTheSevenPages) {
    ASSERT_NE(appState.tabControl, nullptr);
    const wchar_t* titles[] = {L"Corvanta Dashboard", L"WP Dashboard", L"UDP Receiver",
                               L"HRD (TCP)", L"Live Status", L"Application settings", L"Help"};
    ASSERT_EQ(SendMessageW(appState.tabControl, TCM_GETITEMCOUNT, 0, 0), 7);
    for (int i = 0; i < 7; ++i) {
        wchar_t buffer[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(appState.tabControl, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(buffer), titles[i]);
    }
    EXPECT_EQ(GetDlgCtrlID(appState.tabControl), 1000);
}

TEST_F(MainWindowBuild, PageListsHoldEveryCreatedControlOfTheirPage) {
    // Pages 0, 1 and 3 hold one interval combo each, which is left out when it could not be
    // created (as without a display).
    auto combo = [](HWND handle) { return handle != nullptr ? size_t{0} : size_t{1}; };
    const size_t expected[kPageCount] = {11 - combo(appState.corvantaControls.intervalCombo),
                                         11 - combo(appState.wpControls.intervalCombo), 8,
                                         13 - combo(appState.hrdIntervalCombo), 22, 6, 6};
    for (int page = 0; page < kPageCount; ++page) {
        EXPECT_EQ(appState.pageControls[page].size(), expected[page]) << page;
        for (HWND control : appState.pageControls[page]) {
            EXPECT_EQ(visible(control), page == 0) << page;
        }
    }
}

TEST_F(MainWindowBuild, FieldsAreFilledFromSettings) {
    EXPECT_TRUE(checked(appState.corvantaControls.enabledBox));
    EXPECT_EQ(text(appState.corvantaControls.idEdit), L"CV-17");
    EXPECT_EQ(text(appState.corvantaControls.apiKeyEdit), L"cv-key");
    EXPECT_FALSE(checked(appState.wpControls.enabledBox));
    EXPECT_EQ(text(appState.wpControls.urlEdit), L"https://wp.example.org/board");
    EXPECT_EQ(text(appState.wpControls.idEdit), L"WP-3");
    EXPECT_EQ(text(appState.wpControls.apiKeyEdit), L"wp-key");
    EXPECT_FALSE(checked(appState.udpEnableBox));
    EXPECT_EQ(text(appState.udpIpEdit), L"127.0.0.1");
    EXPECT_EQ(text(appState.udpPortEdit), L"2333");
    EXPECT_TRUE(checked(appState.hrdEnableBox));
    EXPECT_EQ(text(appState.hrdHostEdit), L"hrd.invalid");
    EXPECT_EQ(text(appState.hrdPortEdit), L"4532");
    EXPECT_EQ(text(appState.hrdMycallEdit), L"QX7KB");
    EXPECT_EQ(text(appState.hrdOperatorEdit), L"QX7OP");
    EXPECT_EQ(text(appState.hrdStateLabel.load()), L"Enabled");
    EXPECT_TRUE(checked(appState.startMinimizedBox));
    EXPECT_FALSE(checked(appState.updateCheckBox));
    EXPECT_FALSE(checked(appState.testModeBox));
}

TEST_F(MainWindowBuild, LiveLabelsStartWithTheirTexts) {
    EXPECT_EQ(text(appState.udpStateLabel), L"Stopped");
    EXPECT_EQ(text(appState.corvantaControls.lastPostLabel), L"Last post: -");
    EXPECT_EQ(text(appState.wpControls.lastPostLabel), L"Last post: -");
    EXPECT_NE(appState.corvantaControls.lastPostLabel, appState.wpControls.lastPostLabel);
    ASSERT_NE(appState.updateStatusLabel, nullptr);
    EXPECT_EQ(text(appState.updateStatusLabel), L"");
    for (int row = 0; row < kLiveRowCount; ++row) {
        ASSERT_NE(appState.liveValueLabels[row], nullptr) << row;
        EXPECT_EQ(text(appState.liveValueLabels[row]), L"-") << row;
        // Each value label follows its caption in the Live Status page's list.
        EXPECT_EQ(appState.pageControls[4][2 * row + 1], appState.liveValueLabels[row]) << row;
    }
    EXPECT_EQ(text(appState.pageControls[4][0]), L"Freq (MHz)");
    EXPECT_EQ(text(appState.pageControls[4][20]), L"Location");
}

}  // namespace
