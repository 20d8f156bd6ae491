/*
 * Describes the main window's controls as a list of entries, page after page, which the window
 * code later turns into Win32 controls. mainWindowLayout passes one LayoutBuilder through the page
 * functions; the builder stamps its current page on what it adds, so a page function sets the page
 * first. shows() then ties an entry to its setting, and the rig page also marks which programs a
 * control is for. Positions are 96-dpi pixels, scaled when the windows are made. windowIdOf turns
 * label roles into control ids, while intervalChoices and intervalSelection supply the items and
 * the starting item of the interval boxes.
 */
#include "ui/layout_table.h"

#include "base/trim.h"
#include "settings/listen_address.h"
#include "settings/settings.h"
#include "ui/control_ids.h"
#include "ui/live_text.h"
#include "vantrel_version.h"

// A title's place is its tab's index, so the order must match TabPage: title 2, "UDP Receiver",
// heads kLoggerPage, which is 2. The length comes from kPageCount, so a page added without a title
// still compiles and leaves a null pointer in the last slot.
const wchar_t* const kTabTitles[kTabTitleCount] = {
    L"Corvanta Dashboard", L"WP Dashboard",         L"UDP Receiver", L"WSJT-X / JS8Call",
    L"Rig control",        L"Live Status",          L"Application settings", L"Help",
};

// The position is the row number on the Live Status page, and the value label beside a caption
// carries the same number as its liveRow. Moving a caption alone would put it next to another
// row's value.
const wchar_t* const kLiveCaptions[11] = {
    L"Freq (MHz)", L"Band",  L"Mode",  L"Operating", L"Last worked", L"Contest",
    L"MyCall",     L"OpCall", L"Radio", L"Locator",   L"Location",
};

// An item's index is what gets selected for the setting's number, so a new program goes in at its
// RigProgram position, before the null. The null is the only end mark: the code that fills the box
// counts items until it meets it.
const wchar_t* const kRigProgramChoices[] = {L"Ham Radio Deluxe (default)", L"Hamlib rigctld",
                                             L"FLRig", L"FlexRadio SmartSDR",
                                             L"TCI (SDR programs)", L"OmniRig", nullptr};

// The setting's value 0 selects the first text, 1 the second; the null ends the list.
const wchar_t* const kTciReceiverChoices[] = {L"0 (RX1)", L"1 (RX2)", nullptr};

const wchar_t* const kOmnirigRigChoices[] = {L"Rig 1", L"Rig 2", nullptr};

namespace {

// The rig page's rows that only some programs need: OmniRig is reached without TCP and has two
// radios of its own.
constexpr uint32_t kTcpPrograms = ~(1u << kRigProgramOmnirig);
// Masks with one bit per program, tested against 1 << program when a page is shown. A control with
// this mask appears for OmniRig alone, while kTcpPrograms has all the other bits set, so a program
// added later gets the host and port rows without a change here.
constexpr uint32_t kOmnirigOnly = 1u << kRigProgramOmnirig;
constexpr uint32_t kTciOnly = 1u << kRigProgramTci;

// An empty host field means the default host, not no host.
std::wstring rigHostOrDefault(const std::wstring& typed) {
    return typed.empty() ? defaultSettings().rigHost : typed;
}

// Collects the entries in the order of the calls, which is also the order in which the windows are
// created. The methods differ in the kind they set and in the sizes they fix; all of them go
// through add().
struct LayoutBuilder {
    std::vector<ControlEntry> controls;
    // Stamped on every entry added from now on. It stays set until changed, so controls that
    // belong to no page need it put back to kNoPage.
    int page = kNoPage;

    // The returned reference points into the vector and is good only until the next add, which may
    // move the entries. Finish setting the extra fields of one control before adding another.
    ControlEntry& add(ControlKind kind, const std::wstring& text, int id, int x, int y, int w,
                     int h) {
        ControlEntry entry;
        entry.kind = kind;
        entry.text = text;
        entry.id = id;
        entry.x = x;
        entry.y = y;
        entry.width = w;
        entry.height = h;
        entry.page = page;
        controls.push_back(entry);
        return controls.back();
    }
    // Labels get id 0 here; those with a role receive their real id from windowIdOf when the
    // window is made.
    ControlEntry& label(const std::wstring& text, int x, int y, int w, int h,
                       LabelRole role = LabelRole::None) {
        ControlEntry& entry = add(ControlKind::Label, text, 0, x, y, w, h);
        entry.role = role;
        return entry;
    }
    void button(int id, const std::wstring& text, int x, int y, int w, int h) {
        add(ControlKind::Button, text, id, x, y, w, h);
    }
    // The height of 20 is also fixed in createCheckbox, which takes no height from the entry, so a
    // change has to be made in both places.
    ControlEntry& checkbox(int id, const std::wstring& text, int x, int y, int w) {
        return add(ControlKind::Checkbox, text, id, x, y, w, 20);
    }
    // The text stays empty because an edit's content comes from the settings when the form is
    // filled, not from this table.
    ControlEntry& edit(int id, int x, int y, int w, int h, EditStyle style = EditStyle::Plain) {
        ControlEntry& entry = add(ControlKind::Edit, L"", id, x, y, w, h);
        entry.editStyle = style;
        return entry;
    }
    // For a combo box the height includes the dropped-down list, hence 220 for a field that looks
    // one line high. createIntervalCombo repeats the 120 by 220, so the two must change together.
    ControlEntry& intervalCombo(int id, int x, int y, int minimum) {
        ControlEntry& entry = add(ControlKind::IntervalCombo, L"", id, x, y, 120, 220);
        entry.intervalMinimum = minimum;
        return entry;
    }
    // The texts are kept as a pointer and not copied, so the array has to outlive the entry; the
    // arrays at the top of the file are static and do.
    ControlEntry& choiceCombo(int id, int x, int y, int w, const wchar_t* const* texts) {
        ControlEntry& entry = add(ControlKind::ChoiceCombo, L"", id, x, y, w, 120);
        entry.choiceTexts = texts;
        return entry;
    }
};

// Makes a control the form row of a setting: filled from it, read back into it by Save.
ControlEntry& shows(ControlEntry& entry, SettingRef setting,
                    std::wstring (*clean)(const std::wstring&) = nullptr) {
    // Returns the same entry, so a caller can go on to set a field such as rigPrograms in the same
    // statement. The clean function is overwritten too: leaving it out sets null, which keeps the
    // text as typed.
    entry.setting = setting;
    entry.clean = clean;
    return entry;
}

// The rows both dashboard pages share, from "Dashboard ID" down to the last-post label.
struct DashboardRows {
    // Both callers fill this struct by position, with several ints side by side. Two ids swapped
    // there would still compile and tie a field to the wrong setting, so keep the order here and
    // in the calls the same.
    int idEdit;
    int keyEdit;
    int showButton;
    int intervalCombo;
    // In seconds; offered intervals shorter than this are left out of the box. The WP page passes
    // 0, the Corvanta page kShortestPostingInterval.
    int intervalMinimum;
    int repostEdit;
    LabelRole lastPostRole;
    SettingRef id;
    SettingRef apiKey;
    SettingRef interval;
    SettingRef repost;
};

// Uses the height from y 104 to 244 on the page. The caller places its own rows above that and, as
// the WP page does with its warning at 256, below it. Labels sit 2 pixels lower than the field
// beside them so that the texts line up.
void addDashboardRows(LayoutBuilder& b, const DashboardRows& rows) {
    b.label(L"Dashboard ID", 24, 106, 110, 18);
    shows(b.edit(rows.idEdit, 150, 104, 140, 22), rows.id);
    b.label(L"API Key", 24, 134, 110, 18);
    shows(b.edit(rows.keyEdit, 150, 132, 200, 22, EditStyle::Password), rows.apiKey);
    b.button(rows.showButton, L"Show", 358, 132, 52, 22);
    b.label(L"Update interval", 24, 162, 110, 18);
    shows(b.intervalCombo(rows.intervalCombo, 150, 160, rows.intervalMinimum), rows.interval);
    b.label(L"Post again after", 24, 192, 120, 18);
    // A number field is read as a port unless readNumber says otherwise. These are minutes, so the
    // field brings its own reader. The reference is used up before the next label is added, since
    // that may move the entry.
    ControlEntry& repost = b.edit(rows.repostEdit, 150, 190, 50, 22, EditStyle::Number);
    shows(repost, rows.repost);
    repost.readNumber = repostMinutesFromText;
    // The range, so that a value past it, stored as the longest, is no surprise.
    b.label(L"min without change (0\u2013" + std::to_wstring(kLongestRepostMinutes) +
                L", 0 = never)",
            208, 192, 230, 18);
    b.label(kNoPostYetText, 24, 226, 380, 18, rows.lastPostRole);
}

void addCorvantaPage(LayoutBuilder& b, const std::wstring& serviceUrl) {
    b.page = kCorvantaPage;
    shows(b.checkbox(kIdCorvantaEnable, L"Enable posting to " + serviceHostName(serviceUrl), 24,
                     48, 320),
          VANTREL_MEMBER(corvanta.enabled));
    // The address is a label and not an edit: it comes from the caller and is no setting, unlike
    // the WP page's URL.
    b.label(L"Server URL", 24, 78, 110, 18);
    b.label(serviceUrl, 150, 78, 280, 18);
    addDashboardRows(b, {kIdCorvantaId, kIdCorvantaApiKey, kIdCorvantaShow, kIdCorvantaInterval,
                         kShortestPostingInterval, kIdCorvantaRepost, LabelRole::CorvantaLastPost,
                         VANTREL_MEMBER(corvanta.id), VANTREL_MEMBER(corvanta.apiKey),
                         VANTREL_MEMBER(corvanta.intervalSeconds),
                         VANTREL_MEMBER(corvanta.repostMinutes)});
}

void addWpPage(LayoutBuilder& b) {
    b.page = kWpPage;
    shows(b.checkbox(kIdWpEnable, L"Enable posting to custom WP dashboard", 24, 48, 350),
          VANTREL_MEMBER(wp.enabled));
    b.label(L"Dashboard URL", 24, 78, 110, 18);
    shows(b.edit(kIdWpUrl, 150, 76, 285, 22), VANTREL_MEMBER(wp.url));
    addDashboardRows(b, {kIdWpId, kIdWpApiKey, kIdWpShow, kIdWpInterval, 0, kIdWpRepost,
                         LabelRole::WpLastPost, VANTREL_MEMBER(wp.id), VANTREL_MEMBER(wp.apiKey),
                         VANTREL_MEMBER(wp.intervalSeconds), VANTREL_MEMBER(wp.repostMinutes)});
    // Empty until the URL is plain http to another host; filled as the URL is typed.
    b.label(L"", 24, 256, 410, 18, LabelRole::WpClearTextWarning);
}

// A UDP listener's "Forward to" field, and under it the line that names the entries it will not
// use (filled as they are typed, like the WP page's warning).
void addForwardRows(LayoutBuilder& b, int y, int editId, SettingRef setting, LabelRole check) {
    // Takes 40 pixels from y: the field from y to y + 22, then the check line from y + 24 to y +
    // 40. With y = 172 on the UDP page the check line ends at 212, just above the state label at
    // 218.
    b.label(L"Forward to", 24, y + 2, 110, 18);
    // Saved as the listener reads it: without blanks at either end.
    shows(b.edit(editId, 150, y, 286, 22), setting, trimSpace);
    b.label(L"", 24, y + 24, 412, 16, check);
}

void addLoggerPage(LayoutBuilder& b) {
    b.page = kLoggerPage;
    shows(b.checkbox(kIdLoggerEnable, L"Enable UDP receiver (N1MM / Tallow / Brindle / Log4OM)", 24,
                     48, 420),
          VANTREL_MEMBER(loggerEnabled));
    b.label(L"UDP IP", 24, 78, 110, 18);
    // Saved as the receiver binds it: without blanks at either end.
    shows(b.edit(kIdLoggerIp, 150, 76, 140, 22), VANTREL_MEMBER(loggerIp), listenAddressText);
    b.label(L"0.0.0.0  = listen on ALL interfaces (loopback + network broadcasts)", 24, 102, 430,
            16);
    b.label(L"127.0.0.1 = this PC only (loopback \u2014 no network broadcasts)", 24, 120, 430, 16);
    b.label(L"UDP Port", 24, 146, 110, 18);
    shows(b.edit(kIdLoggerPort, 150, 144, 90, 22, EditStyle::Number), VANTREL_MEMBER(loggerPort));
    addForwardRows(b, 172, kIdLoggerForward, VANTREL_MEMBER(loggerForward),
                   LabelRole::LoggerForwardCheck);
    // The text shown until code writes the listener's state; the role gives the label the id by
    // which that code finds it.
    b.label(L"Stopped", 24, 218, 400, 18, LabelRole::LoggerState);
}

// The JS8Call listener, a UDP source of its own, as a group under the WSJT-X listener's rows.
void addJs8callRows(LayoutBuilder& b) {
    // Shares kWsjtxPage, which the caller has set, and starts at 222 because the WSJT-X state
    // label ends at 212. The last label here ends at 358, and the tab control at 368, so the page
    // has room for no further row.
    shows(b.checkbox(kIdJs8callEnable, L"Enable JS8Call listener", 24, 222, 420),
          VANTREL_MEMBER(js8callEnabled));
    b.label(L"JS8Call IP", 24, 252, 110, 18);
    shows(b.edit(kIdJs8callIp, 150, 250, 140, 22), VANTREL_MEMBER(js8callIp), listenAddressText);
    b.label(L"JS8Call Port", 300, 252, 76, 18);
    shows(b.edit(kIdJs8callPort, 378, 250, 58, 22, EditStyle::Number), VANTREL_MEMBER(js8callPort));
    // Indented to 40 to show that it belongs to the listener above it.
    shows(b.checkbox(kIdJs8callOtherPcs, L"Also take JS8Call messages from other PCs", 40, 274, 400),
          VANTREL_MEMBER(js8callOtherPcs));
    addForwardRows(b, 296, kIdJs8callForward, VANTREL_MEMBER(js8callForward),
                   LabelRole::Js8callForwardCheck);
    b.label(L"Disabled", 24, 340, 400, 18, LabelRole::Js8callState);
}

// The WSJT-X / JTDX listener, a second UDP source, on a page it shares with JS8Call's.
void addWsjtxPage(LayoutBuilder& b) {
    b.page = kWsjtxPage;
    shows(b.checkbox(kIdWsjtxEnable, L"Enable WSJT-X / JTDX listener", 24, 48, 420),
          VANTREL_MEMBER(wsjtxEnabled));
    b.label(L"WSJT-X IP", 24, 78, 110, 18);
    shows(b.edit(kIdWsjtxIp, 150, 76, 140, 22), VANTREL_MEMBER(wsjtxIp), listenAddressText);
    b.label(L"WSJT-X Port", 300, 78, 76, 18);
    shows(b.edit(kIdWsjtxPort, 378, 76, 58, 22, EditStyle::Number), VANTREL_MEMBER(wsjtxPort));
    b.label(L"224.0.0.0-239.255.255.255 = multicast group (several listeners)", 24, 102, 420, 16);
    // Beside the group, which it is about: a unicast listener takes every sender as before.
    shows(b.checkbox(kIdWsjtxOtherPcs, L"Also take WSJT-X messages from other PCs", 40, 122, 400),
          VANTREL_MEMBER(wsjtxOtherPcs));
    addForwardRows(b, 148, kIdWsjtxForward, VANTREL_MEMBER(wsjtxForward),
                   LabelRole::WsjtxForwardCheck);
    b.label(L"Disabled", 24, 194, 400, 18, LabelRole::WsjtxState);
    addJs8callRows(b);
}

// The rig control page: one program at a time, chosen here, read over TCP or, for OmniRig, on
// this PC. Its state label keeps its place whichever program runs.
void addRigPage(LayoutBuilder& b) {
    b.page = kRigPage;
    shows(b.checkbox(kIdRigEnable, L"Enable rig control", 24, 48, 360),
          VANTREL_MEMBER(rigEnabled));
    b.label(L"Program", 24, 78, 110, 18);
    shows(b.choiceCombo(kIdRigProgram, 150, 76, 200, kRigProgramChoices),
          VANTREL_MEMBER(rigProgram));
    // Stands to the right of the program box, which ends at 350, and is hidden unless OmniRig is
    // chosen.
    shows(b.choiceCombo(kIdRigOmnirigRig, 358, 76, 80, kOmnirigRigChoices),
          VANTREL_MEMBER(omnirigRig))
        .rigPrograms = kOmnirigOnly;
    // A caption and its field need the same mask; with the mask on the field alone, the caption
    // would stay behind when the program changes. Entries without a mask, such as the poll
    // interval, show for every program.
    b.label(L"Host", 24, 106, 110, 18).rigPrograms = kTcpPrograms;
    shows(b.edit(kIdRigHost, 150, 104, 140, 22), VANTREL_MEMBER(rigHost), rigHostOrDefault)
        .rigPrograms = kTcpPrograms;
    b.label(L"Port", 302, 106, 36, 18).rigPrograms = kTcpPrograms;
    shows(b.edit(kIdRigPort, 340, 104, 70, 22, EditStyle::Number), VANTREL_MEMBER(rigPort))
        .rigPrograms = kTcpPrograms;
    b.label(L"Poll interval", 24, 134, 110, 18);
    shows(b.intervalCombo(kIdRigInterval, 150, 132, 0), VANTREL_MEMBER(rigInterval));
    // Shares the line with the poll interval, whose box ends at 270. With TCI chosen both this and
    // the host row above show, as TCI is also one of the TCP programs.
    b.label(L"TCI RX", 302, 134, 36, 18).rigPrograms = kTciOnly;
    shows(b.choiceCombo(kIdRigTciReceiver, 340, 132, 70, kTciReceiverChoices),
          VANTREL_MEMBER(tciReceiver))
        .rigPrograms = kTciOnly;
    b.label(L"MyCall", 24, 164, 110, 18);
    shows(b.edit(kIdRigMycall, 150, 162, 140, 22), VANTREL_MEMBER(rigMycall));
    b.label(L"Operator", 24, 192, 110, 18);
    shows(b.edit(kIdRigOperator, 150, 190, 140, 22), VANTREL_MEMBER(rigOperator));
    b.label(L"Disabled", 24, 222, 400, 18, LabelRole::RigState);
    b.label(L"The program gives frequency + mode; calls are typed here.", 24, 244, 400, 18);
}

void addLivePage(LayoutBuilder& b) {
    b.page = kLivePage;
    // Row 0 sits at y 46 and row 10 at 46 + 240 = 286. The loop's 11 has to agree with the length
    // of kLiveCaptions, and windowIdOf needs as many ids in a row for the values.
    for (int row = 0; row < 11; ++row) {
        const int y = 46 + 24 * row;
        b.label(kLiveCaptions[row], 24, y, 110, 18);
        b.label(L"-", 150, y, 290, 18, LabelRole::LiveValue).liveRow = row;
    }
}

void addApplicationPage(LayoutBuilder& b) {
    b.page = kApplicationPage;
    shows(b.checkbox(kIdStartMinimized, L"Start minimized to system tray", 24, 48, 320),
          VANTREL_MEMBER(startMinimized));
    // Start with Windows is kept in the registry, not in the settings file, and the test-mode
    // box (the demo source) is not a setting: it starts unchecked on every run. Neither shows a
    // setting.
    b.checkbox(kIdStartWithWindows, L"Start automatically when Windows starts", 24, 76, 320);
    b.label(L"Applies at once (no Save needed); stored in Windows.", 40, 96, 400, 18);
    b.checkbox(kIdDemoSource, L"Test mode (send demo data when no UDP is received)", 24, 122, 400);
    shows(b.checkbox(kIdUpdateCheck, L"Check for updates at startup (once a day)", 24, 150, 400),
          VANTREL_MEMBER(updateCheck));
    b.label(L"Quiet when there is no internet; asks before downloading.", 40, 170, 400, 18);
    shows(b.checkbox(kIdNotifyPosting, L"Notify when posting fails or recovers", 24, 196, 400),
          VANTREL_MEMBER(notifyPosting));
    b.label(L"A tray balloon after 3 failed posts to a dashboard in a row.", 40, 216, 400, 18);
}

void addHelpPage(LayoutBuilder& b, const std::wstring& serviceUrl) {
    b.page = kHelpPage;
    // The two literals are joined by the compiler, so the version macro must be a wide string
    // literal and not a variable.
    b.label(L"Vantrel  v" VANTREL_VERSION_WIDE, 24, 48, 380, 18);
    b.label(L"by QX7KB", 24, 70, 380, 18);
    b.button(kIdOpenService, L"Open " + serviceHostName(serviceUrl), 24, 100, 200, 24);
    b.label(L"Updates", 24, 142, 110, 18);
    b.button(kIdCheckUpdates, L"Check for updates now", 24, 164, 200, 24);
    // Created empty to reserve the place and the id; the text arrives when there is something to
    // report.
    b.label(L"", 24, 196, 400, 18, LabelRole::UpdateStatus);
    b.label(L"When asking for help", 24, 232, 380, 18);
    b.button(kIdSaveReport, L"Save a diagnostic report", 24, 254, 200, 24);
    b.label(L"", 24, 286, 410, 18, LabelRole::ReportStatus);
}

}  // namespace

// The tab control comes first and the page controls follow as its siblings, placed over its area
// by their own coordinates. The order of the page calls decides the Tab-key order, while the page
// number in an entry decides where it shows.
std::vector<ControlEntry> mainWindowLayout(const std::wstring& serviceUrl) {
    LayoutBuilder b;
    b.add(ControlKind::TabControl, L"", kIdTabControl, 8, 8, 444, 360);
    addCorvantaPage(b, serviceUrl);
    addWpPage(b);
    addLoggerPage(b);
    addWsjtxPage(b);
    addRigPage(b);
    addLivePage(b);
    addApplicationPage(b);
    addHelpPage(b, serviceUrl);
    // Without this the two buttons would count as Help page controls and vanish on every other
    // tab. Exit ends at 372 + 80 = 452, in line with the tab control's right edge at 8 + 444.
    b.page = kNoPage;
    b.button(kIdSave, L"Save settings", 250, 378, 110, 26);
    b.button(kIdExit, L"Exit", 372, 378, 80, 26);
    return b.controls;
}

// A role without a case here falls through to 0, and code could then not find its label by id, so
// a new LabelRole needs a line in this switch.
int windowIdOf(const ControlEntry& entry) {
    if (entry.kind != ControlKind::Label) return entry.id;
    switch (entry.role) {
        case LabelRole::CorvantaLastPost: return kIdCorvantaLastPost;
        case LabelRole::WpLastPost: return kIdWpLastPost;
        case LabelRole::WpClearTextWarning: return kIdWpClearText;
        case LabelRole::LoggerForwardCheck: return kIdLoggerForwardCheck;
        case LabelRole::WsjtxForwardCheck: return kIdWsjtxForwardCheck;
        case LabelRole::Js8callForwardCheck: return kIdJs8callForwardCheck;
        case LabelRole::LoggerState: return kIdLoggerState;
        case LabelRole::RigState: return kIdRigState;
        case LabelRole::WsjtxState: return kIdWsjtxState;
        case LabelRole::Js8callState: return kIdJs8callState;
        case LabelRole::UpdateStatus: return kIdUpdateStatus;
        case LabelRole::ReportStatus: return kIdReportStatus;
        // Live values take consecutive ids: row 3 gets kIdLiveValueFirst + 3. The ids after the
        // first must stay free for the remaining rows.
        case LabelRole::LiveValue: return kIdLiveValueFirst + entry.liveRow;
        case LabelRole::None: break;
    }
    return 0;
}

// The texts live in a static vector that does not change once built, so the pointers handed out
// stay valid for the rest of the run. Taking them while the vector was still growing could leave
// some pointing at moved strings.
std::vector<IntervalChoice> intervalChoices(int minimumSeconds) {
    // The combo's item texts point into this list, built once from the offered intervals.
    static const std::vector<std::wstring> texts = [] {
        std::vector<std::wstring> made;
        for (const int32_t seconds : kOfferedIntervals) {
            made.push_back(std::to_wstring(seconds) + (seconds == 1 ? L" second" : L" seconds"));
        }
        return made;
    }();
    std::vector<IntervalChoice> choices;
    for (size_t i = 0; i < texts.size(); ++i) {
        const int32_t seconds = kOfferedIntervals[i];
        // Both lists run in the same order, so i finds the seconds and their text. An interval
        // equal to the minimum is kept.
        if (seconds >= minimumSeconds) choices.push_back({seconds, texts[i].c_str()});
    }
    return choices;
}

// With choices of 5, 10 and 30 seconds, a current value of 10 gives 1, while 7 gives 0 and the box
// shows 5. An empty list gives 0 as well.
int intervalSelection(const std::vector<IntervalChoice>& choices, int currentSeconds) {
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].seconds == currentSeconds) return static_cast<int>(i);
    }
    return 0;
}
