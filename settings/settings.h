// Every user option, one key of settings.ini each, and the rules that load and save them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct DashboardTarget {
    bool enabled = false;
    std::wstring url;
    std::wstring id;
    std::wstring apiKey;
    int32_t intervalSeconds = 30;
    // The file held a protected key that does not unprotect here (copied from another user or
    // PC): it loaded empty and the user has to enter it again. While it is set and the key is
    // empty, a save leaves the stored text untouched.
    bool apiKeyLost = false;
};

struct Settings {
    DashboardTarget corvanta;
    DashboardTarget wp;
    bool udpEnabled = true;
    std::wstring udpIp = L"0.0.0.0";
    int32_t udpPort = 12060;
    bool startMinimized = true;
    bool updateCheck = true;
    std::wstring updateLast;
    std::wstring updateSkip;
    bool hrdEnabled = false;
    std::wstring hrdHost = L"127.0.0.1";
    int32_t hrdPort = 7809;
    int32_t hrdInterval = 2;
    std::wstring hrdMycall;
    std::wstring hrdOperator;
};

// The Corvanta service's base URL, fixed at build time.
extern const wchar_t* const kCorvantaServiceUrl;
extern const wchar_t* const kDefaultWpUrl;

constexpr int32_t kDefaultUdpPort = 12060;
constexpr int32_t kDefaultHrdPort = 7809;

// Returns the value when it is one of the offered intervals, otherwise 5.
int32_t snapInterval(int32_t seconds);

// Reads text the way a decimal field is read: leading blanks, optional sign, digits up to the
// first other character; 0 when there are no digits; clamped to the 32-bit range.
int32_t parseDecimalInt(const std::wstring& text);

// A port field: 1..65535 is taken, anything else becomes the fallback.
int32_t portOrDefault(const std::wstring& text, int32_t fallback);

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

// One member of Settings, for the tables that walk every option: at most one is set.
struct SettingRef {
    bool& (*flag)(Settings&) = nullptr;
    int32_t& (*number)(Settings&) = nullptr;
    std::wstring& (*text)(Settings&) = nullptr;
    DashboardTarget& (*target)(Settings&) = nullptr;  // API keys: the key and its lost mark

    SettingRef() = default;  // no member: a row that is not a setting
    SettingRef(bool& (*member)(Settings&)) : flag(member) {}
    SettingRef(int32_t& (*member)(Settings&)) : number(member) {}
    SettingRef(std::wstring& (*member)(Settings&)) : text(member) {}
    SettingRef(DashboardTarget& (*member)(Settings&)) : target(member) {}
};

// How a key is stored: a flag as 1 or 0, a number in decimal, a text as it is, a dashboard's
// API key protected (an empty one stays empty).
enum class SettingKind { Flag, Number, Text, ApiKey };

// What load does to a stored number.
enum class LoadRule {
    AsStored,
    Interval,         // one of the offered intervals, otherwise 5
    PostingInterval,  // an offered interval of at least 30 s, otherwise 30
    Port,             // 1-65535, otherwise the key's default
};

// One key of settings.ini. Flags and numbers default to numberDefault, texts to textDefault.
struct SettingRow {
    const wchar_t* section;
    const wchar_t* key;
    SettingKind kind;
    int32_t numberDefault;
    const wchar_t* textDefault;
    LoadRule rule;
    SettingRef member;
};

// Every key in the order of a new file; load and save both walk it.
extern const SettingRow kSettingsSchema[];
extern const size_t kSettingsSchemaSize;

void loadSettingsFrom(Settings& settings, const IniReader& reader);
// Writes every key, except an API key marked lost and still empty, whose stored text is kept;
// false when any write failed or an API key could not be protected (that key is then left as
// it was in the file rather than written in clear text or emptied).
bool saveSettingsTo(const Settings& settings, const IniWriter& writer);
