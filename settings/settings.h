// Every user option, one key of settings.ini each, and the rules that load and save them.
// A new option is a member of Settings with its default as initialiser and a row of
// kSettingsSchema; one shown in the window also has a control in the layout table
// (ui/layout_table.cpp) under an id of ui/control_ids.h and a row of the form table
// (ui/form_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "settings/rig_program.h"

// The Corvanta service's base URL, fixed at build time.
extern const wchar_t* const kCorvantaServiceUrl;
extern const wchar_t* const kDefaultWpUrl;

// The ports' defaults, named for the Settings initialisers below (the rig page's,
// kDefaultHrdPort, is its first program's, in rig_program.h).
constexpr int32_t kDefaultLoggerPort = 12060;
// What WSJT-X and JTDX send their UDP messages to unless told otherwise.
constexpr int32_t kDefaultWsjtxPort = 2237;
// What JS8Call sends its UDP API datagrams to unless told otherwise.
constexpr int32_t kDefaultJs8callPort = 2242;

// The intervals the form offers, in seconds, ascending: the load rules snap a stored interval
// to them and the combo boxes list them.
inline constexpr int32_t kOfferedIntervals[] = {1, 2, 5, 10, 30, 60, 120, 300};
// What an interval that is not offered becomes, on load and when a combo has no selection.
constexpr int32_t kFallbackInterval = 5;
// The Corvanta dashboard is posted to no more often than this.
constexpr int32_t kShortestPostingInterval = 30;
// The longest wait a dashboard's repost may be set to, in minutes; 0 is never.
constexpr int32_t kLongestRepostMinutes = 120;

struct DashboardTarget {
    bool enabled = false;
    std::wstring url;
    std::wstring id;
    std::wstring apiKey;
    int32_t intervalSeconds = 30;
    // The state is posted again after this many minutes without a post, even when nothing
    // changed (a dashboard that shows a station as gone after a quiet spell); 0 never does.
    int32_t repostMinutes = 0;
    // The file held a protected key that does not unprotect here (copied from another user or
    // PC): it loaded empty and the user has to enter it again. While it is set and the key is
    // empty, a save leaves the stored text untouched.
    bool apiKeyLost = false;
};

// A target at the defaults above except whether it posts and where to.
inline DashboardTarget dashboardDefaults(bool enabled, const wchar_t* url) {
    DashboardTarget target;
    target.enabled = enabled;
    target.url = url;
    return target;
}

// The initialisers are the defaults, the one place they are written: a key missing from the
// file loads as the member of a default-constructed Settings (see defaultSettings), and the form
// falls back to the same values.
struct Settings {
    DashboardTarget corvanta = dashboardDefaults(true, kCorvantaServiceUrl);
    DashboardTarget wp = dashboardDefaults(false, kDefaultWpUrl);
    bool loggerEnabled = true;
    std::wstring loggerIp = L"0.0.0.0";
    int32_t loggerPort = kDefaultLoggerPort;
    // Where every datagram a UDP listener takes is sent on, as typed: up to four
    // "address:port" entries, comma-separated (settings/forward_list.h reads them).
    std::wstring loggerForward;
    bool startMinimized = true;
    bool updateCheck = true;
    std::wstring updateLast;
    std::wstring updateSkip;
    // A balloon from the tray icon when posts to a dashboard keep failing, and when they work
    // again.
    bool notifyPosting = true;
    bool rigEnabled = false;
    std::wstring rigHost = L"127.0.0.1";
    int32_t rigPort = kDefaultHrdPort;
    int32_t rigInterval = 2;
    std::wstring rigMycall;
    std::wstring rigOperator;
    // Which program the rig page's host, port, interval and calls are for (RigProgram).
    int32_t rigProgram = kRigProgramHrd;
    // The receiver TCI follows: 0 or 1.
    int32_t tciReceiver = 0;
    // Which of OmniRig's two radios is read: 0 for Rig 1, 1 for Rig 2.
    int32_t omnirigRig = 0;
    bool wsjtxEnabled = false;
    std::wstring wsjtxIp = L"127.0.0.1";
    int32_t wsjtxPort = kDefaultWsjtxPort;
    // In a multicast group, also take messages sent from other PCs, not only this PC's own.
    bool wsjtxOtherPcs = false;
    std::wstring wsjtxForward;
    bool js8callEnabled = false;
    std::wstring js8callIp = L"127.0.0.1";
    int32_t js8callPort = kDefaultJs8callPort;
    std::wstring js8callForward;
    bool js8callOtherPcs = false;
};

// Every option at its default: what a missing settings file loads as.
const Settings& defaultSettings();

// Returns the value when it is one of the offered intervals, otherwise kFallbackInterval.
int32_t snapInterval(int32_t seconds);

// Reads text the way a decimal field is read: leading blanks, optional sign, digits up to the
// first other character; 0 when there are no digits; clamped to the 32-bit range.
int32_t parseDecimalInt(const std::wstring& text);

// A port field: 1..65535 is taken, anything else becomes the fallback.
int32_t portOrDefault(const std::wstring& text, int32_t fallback);

// A repost wait as stored: 0..kLongestRepostMinutes is taken, anything else is 0 (never), so
// that a value written into the file by hand cannot make a dashboard be posted to more often.
int32_t repostMinutesOrNever(int32_t minutes);
// A repost wait as typed: what the operator asked for as near as the range allows, so that 240
// is the longest wait, not none; the field then shows what was stored, and its row the range.
int32_t repostMinutesFromText(const std::wstring& text);

// The domain ("corvanta.example") and host name of the service URL, for the page texts.
std::wstring serviceHostName(const std::wstring& url);

// Access to the INI file, so that the load and save rules need no platform calls.
struct IniReader {
    // Integer value, the default when the key is missing.
    std::function<int32_t(const wchar_t* section, const wchar_t* key, int32_t def)> readInt;
    // String value, the default only when the key is missing.
    std::function<std::wstring(const wchar_t* section, const wchar_t* key, const wchar_t* def)>
        readString;
    // Clear text of a protected value; false when it does not unprotect.
    std::function<bool(const std::wstring& stored, std::wstring& clear)> unprotect;
};

struct IniWriter {
    // False when the value did not reach the file.
    std::function<bool(const wchar_t* section, const wchar_t* key, const std::wstring& value)>
        write;
    // Protected text of a key, empty when it cannot be protected; an empty key is never passed.
    std::function<std::wstring(const std::wstring& clear)> protect;
};

// True when the text, Base64-decoded, starts with the header of a data-protection blob: a
// protected key, never a clear-text one.
bool looksLikeProtectedKey(const std::wstring& stored);

// Access to one member of type T of Settings, for reading and writing alike.
template <typename T>
struct SettingMember {
    T& (*get)(Settings&) = nullptr;
    const T& (*read)(const Settings&) = nullptr;

    T& operator()(Settings& s) const { return get(s); }
    const T& operator()(const Settings& s) const { return read(s); }
    bool operator==(std::nullptr_t) const { return get == nullptr; }
    bool operator!=(std::nullptr_t) const { return get != nullptr; }
};

// One member of Settings, for the tables that walk every option: at most one is set.
struct SettingRef {
    SettingMember<bool> flag;
    SettingMember<int32_t> number;
    SettingMember<std::wstring> text;
    SettingMember<DashboardTarget> target;  // API keys: the key and its lost mark

    SettingRef() = default;  // no member: a row that is not a setting
    SettingRef(bool& (*get)(Settings&), const bool& (*read)(const Settings&))
        : flag{get, read} {}
    SettingRef(int32_t& (*get)(Settings&), const int32_t& (*read)(const Settings&))
        : number{get, read} {}
    SettingRef(std::wstring& (*get)(Settings&), const std::wstring& (*read)(const Settings&))
        : text{get, read} {}
    SettingRef(DashboardTarget& (*get)(Settings&), const DashboardTarget& (*read)(const Settings&))
        : target{get, read} {}
};

// The SettingRef of one member, named once: VANTREL_MEMBER(rigPort). The lambdas' return
// types follow the member's.
#define VANTREL_MEMBER(name)                                  \
    SettingRef(+[](Settings& s) -> auto& { return s.name; }, \
               +[](const Settings& s) -> auto& { return s.name; })

// How a key is stored: a flag as 1 or 0, a number in decimal, a text as it is, a dashboard's
// API key protected (an empty one stays empty), a choice as the name of the chosen entry.
enum class SettingKind { Flag, Number, Text, ApiKey, Choice };

// What load does to a stored number.
enum class LoadRule {
    AsStored,
    Interval,         // one of the offered intervals, otherwise kFallbackInterval
    PostingInterval,  // an offered interval of at least kShortestPostingInterval, otherwise that
    Port,             // 1-65535, otherwise the key's default
    RepostMinutes,    // 0-kLongestRepostMinutes, otherwise 0 (never)
};

// One key of settings.ini; a missing key loads as the member's default (defaultSettings).
struct SettingRow {
    const wchar_t* section;
    const wchar_t* key;
    SettingKind kind;
    LoadRule rule;
    SettingRef member;
    // Choice: the names the file uses, in the order of the member's values, ended by a null. A
    // name not among them (or none) loads as the member's default.
    const wchar_t* const* choices = nullptr;
};

// Every key in the order of a new file; load and save both walk it.
extern const SettingRow kSettingsSchema[];
extern const size_t kSettingsSchemaSize;

// The name a Choice row stores for a value; a value without one is stored as the default's.
std::wstring choiceName(const SettingRow& row, int32_t value);

void loadSettingsFrom(Settings& settings, const IniReader& reader);
// Writes every key, except an API key marked lost and still empty, whose stored text is kept;
// false when any write failed or an API key could not be protected (that key is then left as
// it was in the file rather than written in clear text or emptied).
bool saveSettingsTo(const Settings& settings, const IniWriter& writer);
