// The main window's controls as data: what each one is, where it sits at 96 dpi and on which
// page. The Win32 builder walks this table in order, so the order is also the z-order and the
// Tab-key order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

constexpr int kClientWidth = 460;
constexpr int kClientHeight = 414;
// The tab pages in tab order; a page's number is its tab's index and its slot in the page lists.
enum TabPage : int {
    kCorvantaPage,
    kWpPage,
    kLoggerPage,  // the UDP Receiver tab
    kWsjtxPage,
    kRigPage,
    kLivePage,
    kApplicationPage,
    kHelpPage,
    kPageCount,
};
constexpr int kNoPage = -1;
constexpr int kTabTitleCount = kPageCount;

enum class ControlKind { TabControl, Label, Button, Checkbox, Edit, IntervalCombo, ChoiceCombo };

enum class EditStyle { Plain, Password, Number };

// Labels that later code writes to; every other label is only created. The window gives each
// of them a control id of its own (windowIdOf), by which the code finds it.
enum class LabelRole {
    None,
    CorvantaLastPost,
    WpLastPost,
    WpClearTextWarning,
    // Under each listener's "Forward to" field: the entries it will not use, and why.
    LoggerForwardCheck,
    WsjtxForwardCheck,
    Js8callForwardCheck,
    LoggerState,
    RigState,
    WsjtxState,
    Js8callState,
    UpdateStatus,
    ReportStatus,
    LiveValue,
};

struct ControlEntry {
    ControlKind kind = ControlKind::Label;
    std::wstring text;
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int page = kNoPage;  // kNoPage: the tab control and the two buttons below it
    EditStyle editStyle = EditStyle::Plain;
    int intervalMinimum = 0;  // interval combos only
    // Choice combos only: the items' texts in the order of the setting's values, ended by a null.
    const wchar_t* const* choiceTexts = nullptr;
    // Rig page only: the programs (a bit per RigProgram) the control shows for; all by default.
    uint32_t rigPrograms = ~0u;
    LabelRole role = LabelRole::None;
    int liveRow = -1;  // LiveValue labels only
    // The setting the control shows and Save reads back: its row of the settings form. None
    // for a control that shows no setting.
    SettingRef setting;
    // Edits only: what Save makes of the typed text; null keeps it as typed.
    std::wstring (*clean)(const std::wstring&) = nullptr;
    // Number edits only: what Save makes of the typed text; null reads a port, and text that
    // is not one as the setting's default.
    int32_t (*readNumber)(const std::wstring&) = nullptr;
};

extern const wchar_t* const kTabTitles[kTabTitleCount];
extern const wchar_t* const kLiveCaptions[11];
// The rig page's program choice, in RigProgram order, ended by a null.
extern const wchar_t* const kRigProgramChoices[];
// The rig page's choice of the receiver TCI follows, in the setting's order, ended by a null.
extern const wchar_t* const kTciReceiverChoices[];
// OmniRig's radios, as settings' omnirigRig counts them, ended by a null.
extern const wchar_t* const kOmnirigRigChoices[];

// Every control of the main window in creation order, for the given service base URL (the
// Corvanta page and the Help page name the service).
std::vector<ControlEntry> mainWindowLayout(const std::wstring& serviceUrl);

// The id the window makes the control with: its command id, or for a label that code writes
// the id of its role (control_ids.h); 0 for a label that is only created.
int windowIdOf(const ControlEntry& entry);

struct IntervalChoice {
    int seconds;
    const wchar_t* text;
};

// The interval combo's items: the offered intervals (kOfferedIntervals) not below the minimum,
// in ascending order.
std::vector<IntervalChoice> intervalChoices(int minimumSeconds);

// Index of the item holding the current value; 0 when none does.
int intervalSelection(const std::vector<IntervalChoice>& choices, int currentSeconds);
