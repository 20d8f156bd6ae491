/*
 * Loads and saves the settings by walking one table, kSettingsSchema, whose rows tie a section and
 * key to a member, a kind and a load rule. loadSettingsFrom reads each row with the value from
 * defaultSettings as its fallback and bends numbers into range by the rule; saveSettingsTo writes
 * the same rows back. API keys take a longer path: they are unprotected on load and protected on
 * save, and apiKeyLost carries a failed load over to the next save so that the stored text
 * survives. The small parsers near the top turn text into numbers that are clamped or replaced by
 * a fallback.
 */
#include "settings/settings.h"

#include <climits>
#include <cstring>

#include "base/number_text.h"
#include "base/trim.h"

#ifndef VANTREL_SERVICE_URL
// A build may define its own URL, as a narrow string literal, since the macros below put the L
// prefix on it.
#define VANTREL_SERVICE_URL "https://corvanta.example"
#endif

// Two steps are needed because ## keeps its operand from being expanded: used directly,
// VANTREL_WIDEN2 would yield LVANTREL_SERVICE_URL instead of the widened text.
#define VANTREL_WIDEN2(x) L##x
#define VANTREL_WIDEN(x) VANTREL_WIDEN2(x)

const wchar_t* const kCorvantaServiceUrl = VANTREL_WIDEN(VANTREL_SERVICE_URL);
const wchar_t* const kDefaultWpUrl = L"https://dashboard.example.com";

const Settings& defaultSettings() {
    // Built on the first call and shared from then on. The loader takes its fallbacks from here,
    // so a default is changed in Settings itself and not in the table.
    static const Settings defaults;
    return defaults;
}

int32_t snapInterval(int32_t seconds) {
    for (const int32_t offered : kOfferedIntervals) {
        if (seconds == offered) return seconds;
    }
    // Only an exact match is kept; any other number becomes the fallback, not the nearest offered
    // interval.
    return kFallbackInterval;
}

int32_t parseDecimalInt(const std::wstring& text) {
    // Clamped rather than cast: 3000000000 becomes INT_MAX, which later range checks can still
    // recognise as too large, where a plain cast could wrap to a negative or a plausible number.
    const int64_t value = readLeadingInteger(text);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

int32_t portOrDefault(const std::wstring& text, int32_t fallback) {
    const int32_t port = parseDecimalInt(text);
    // Out of range means the fallback, never the nearest valid port: 70000 does not become 65535.
    return (port >= 1 && port <= 65535) ? port : fallback;
}

int32_t repostMinutesOrNever(int32_t minutes) {
    // A stored number above the limit becomes 0, unlike a typed one, which repostMinutesFromText
    // lowers to the longest allowed.
    return minutes >= 0 && minutes <= kLongestRepostMinutes ? minutes : 0;
}

int32_t repostMinutesFromText(const std::wstring& text) {
    const int32_t minutes = parseDecimalInt(text);
    if (minutes < 0) return 0;
    return minutes > kLongestRepostMinutes ? kLongestRepostMinutes : minutes;
}

std::wstring serviceHostName(const std::wstring& url) {
    size_t start = url.find(L"://");
    start = (start == std::wstring::npos) ? 0 : start + 3;
    size_t end = url.find_first_of(L":/\\?#", start);
    return url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Load and save both follow this table, so a new row is enough to have a member read and written.
// An ApiKey row names the whole DashboardTarget, because loading sets apiKeyLost beside the key. A
// Choice row also needs its list of names, ended by a null. Renaming a section or key makes values
// already stored under the old name read as the default.
const SettingRow kSettingsSchema[] = {
    {L"corvanta", L"enabled", SettingKind::Flag, LoadRule::AsStored,
     VANTREL_MEMBER(corvanta.enabled)},
    {L"corvanta", L"id", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(corvanta.id)},
    {L"corvanta", L"api_key", SettingKind::ApiKey, LoadRule::AsStored, VANTREL_MEMBER(corvanta)},
    {L"corvanta", L"interval", SettingKind::Number, LoadRule::PostingInterval,
     VANTREL_MEMBER(corvanta.intervalSeconds)},
    {L"corvanta", L"repost_minutes", SettingKind::Number, LoadRule::RepostMinutes,
     VANTREL_MEMBER(corvanta.repostMinutes)},

    {L"wp", L"enabled", SettingKind::Flag, LoadRule::AsStored, VANTREL_MEMBER(wp.enabled)},
    {L"wp", L"url", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(wp.url)},
    {L"wp", L"id", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(wp.id)},
    {L"wp", L"api_key", SettingKind::ApiKey, LoadRule::AsStored, VANTREL_MEMBER(wp)},
    {L"wp", L"interval", SettingKind::Number, LoadRule::Interval,
     VANTREL_MEMBER(wp.intervalSeconds)},
    {L"wp", L"repost_minutes", SettingKind::Number, LoadRule::RepostMinutes,
     VANTREL_MEMBER(wp.repostMinutes)},

    {L"udp", L"enabled", SettingKind::Flag, LoadRule::AsStored, VANTREL_MEMBER(loggerEnabled)},
    {L"udp", L"ip", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(loggerIp)},
    {L"udp", L"port", SettingKind::Number, LoadRule::AsStored, VANTREL_MEMBER(loggerPort)},
    {L"udp", L"forward", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(loggerForward)},

    {L"app", L"start_minimized", SettingKind::Flag, LoadRule::AsStored,
     VANTREL_MEMBER(startMinimized)},
    {L"app", L"update_check", SettingKind::Flag, LoadRule::AsStored, VANTREL_MEMBER(updateCheck)},
    {L"app", L"update_last", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(updateLast)},
    {L"app", L"update_skip", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(updateSkip)},
    {L"app", L"notify_posting", SettingKind::Flag, LoadRule::AsStored,
     VANTREL_MEMBER(notifyPosting)},

    {L"hrd", L"enabled", SettingKind::Flag, LoadRule::AsStored, VANTREL_MEMBER(rigEnabled)},
    {L"hrd", L"host", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(rigHost)},
    {L"hrd", L"port", SettingKind::Number, LoadRule::Port, VANTREL_MEMBER(rigPort)},
    {L"hrd", L"interval", SettingKind::Number, LoadRule::Interval, VANTREL_MEMBER(rigInterval)},
    {L"hrd", L"mycall", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(rigMycall)},
    {L"hrd", L"operator", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(rigOperator)},
    {L"hrd", L"program", SettingKind::Choice, LoadRule::AsStored, VANTREL_MEMBER(rigProgram),
     kRigProgramKeys},
    {L"hrd", L"tci_receiver", SettingKind::Choice, LoadRule::AsStored, VANTREL_MEMBER(tciReceiver),
     kTciReceiverKeys},
    {L"hrd", L"omnirig_rig", SettingKind::Choice, LoadRule::AsStored, VANTREL_MEMBER(omnirigRig),
     kOmnirigRigKeys},

    {L"wsjtx", L"enabled", SettingKind::Flag, LoadRule::AsStored, VANTREL_MEMBER(wsjtxEnabled)},
    {L"wsjtx", L"ip", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(wsjtxIp)},
    {L"wsjtx", L"port", SettingKind::Number, LoadRule::Port, VANTREL_MEMBER(wsjtxPort)},
    {L"wsjtx", L"other_pcs", SettingKind::Flag, LoadRule::AsStored, VANTREL_MEMBER(wsjtxOtherPcs)},
    {L"wsjtx", L"forward", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(wsjtxForward)},

    {L"js8call", L"enabled", SettingKind::Flag, LoadRule::AsStored, VANTREL_MEMBER(js8callEnabled)},
    {L"js8call", L"ip", SettingKind::Text, LoadRule::AsStored, VANTREL_MEMBER(js8callIp)},
    {L"js8call", L"port", SettingKind::Number, LoadRule::Port, VANTREL_MEMBER(js8callPort)},
    {L"js8call", L"forward", SettingKind::Text, LoadRule::AsStored,
     VANTREL_MEMBER(js8callForward)},
    {L"js8call", L"other_pcs", SettingKind::Flag, LoadRule::AsStored,
     VANTREL_MEMBER(js8callOtherPcs)},
};

const size_t kSettingsSchemaSize = sizeof kSettingsSchema / sizeof kSettingsSchema[0];

namespace {

// The value of one Base64 character, -1 for any other.
int base64Value(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    return -1;
}

// How a blob starts: its version (1), then the provider id: Windows' own, or the text that
// Wine's implementation of the same functions writes there.
constexpr size_t kBlobHeaderBytes = 20;
const unsigned char kProtectedBlobHeaders[][kBlobHeaderBytes] = {
    {0x01, 0x00, 0x00, 0x00, 0xD0, 0x8C, 0x9D, 0xDF, 0x01, 0x15,
     0xD1, 0x11, 0x8C, 0x7A, 0x00, 0xC0, 0x4F, 0xC2, 0x97, 0xEB},
    {0x01, 0x00, 0x00, 0x00, 'W', 'i', 'n', 'e', ' ', 'C', 'r', 'y', 'p', 't', '3', '2', ' ',
     'o', 'k', 0x00},
};

void readApiKey(const IniReader& reader, const SettingRow& row, DashboardTarget& target) {
    // Cleared first, so that loading again into the same settings does not keep the mark of an
    // earlier failure.
    target.apiKeyLost = false;
    const DashboardTarget& byDefault = row.member.target(defaultSettings());
    target.apiKey = reader.readString(row.section, row.key, byDefault.apiKey.c_str());
    if (target.apiKey.empty()) return;
    std::wstring clear;
    // A reader may come without an unprotect function. Then, as when unprotecting fails, the shape
    // of the text decides: a protected blob is dropped and marked lost, anything else is kept as a
    // clear key.
    if (reader.unprotect && reader.unprotect(target.apiKey, clear)) {
        target.apiKey = clear;
    } else if (looksLikeProtectedKey(target.apiKey)) {
        // Posting its Base64 text as the key, or protecting that again, would be wrong.
        target.apiKey.clear();
        // Tells saveSettingsTo to leave the stored text in place while the key in memory is empty.
        target.apiKeyLost = true;
    }
    // Otherwise a key written before protection existed, or typed into the file by hand.
}

size_t choiceCount(const SettingRow& row) {
    // Relies on the null at the end of the list; without it the count would run past the array.
    size_t count = 0;
    while (row.choices[count] != nullptr) ++count;
    return count;
}

// The entry a stored name stands for; blanks around it and the letters' case do not matter.
int32_t readChoice(const IniReader& reader, const SettingRow& row, int32_t fallback) {
    std::wstring stored = trimSpace(reader.readString(row.section, row.key, L""));
    for (wchar_t& c : stored) {
        // Only the stored text is lowered, so a name in a choice list must itself be in lower case
        // to be found. Letters outside A-Z are left as they are.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    for (size_t i = 0; i < choiceCount(row); ++i) {
        if (stored == row.choices[i]) return static_cast<int32_t>(i);
    }
    return fallback;
}

// Only the Port rule uses fallback; the interval and repost rules bring their own replacement for
// a number they do not accept.
int32_t applyLoadRule(LoadRule rule, int32_t stored, int32_t fallback) {
    switch (rule) {
        case LoadRule::Port:
            // Never masked to 16 bits: 70000 would quietly become another port.
            return (stored >= 1 && stored <= 65535) ? stored : fallback;
        case LoadRule::Interval:
            return snapInterval(stored);
        case LoadRule::PostingInterval: {
            // Snapped first and raised afterwards, so a number that is not offered is also held to
            // the shortest posting interval.
            const int32_t seconds = snapInterval(stored);
            return seconds < kShortestPostingInterval ? kShortestPostingInterval : seconds;
        }
        case LoadRule::RepostMinutes:
            return repostMinutesOrNever(stored);
        case LoadRule::AsStored:
            break;
    }
    return stored;
}

}  // namespace

std::wstring choiceName(const SettingRow& row, int32_t value) {
    const size_t count = choiceCount(row);
    if (value >= 0 && static_cast<size_t>(value) < count) return row.choices[value];
    // A value outside the list is saved under the default's name, so the file gets a name that
    // readChoice can find again. The empty text remains only for a default that is itself outside
    // the list.
    const int32_t fallback = row.member.number(defaultSettings());
    return fallback >= 0 && static_cast<size_t>(fallback) < count ? row.choices[fallback] : L"";
}

bool looksLikeProtectedKey(const std::wstring& stored) {
    unsigned char header[kBlobHeaderBytes];
    size_t decoded = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    // Stops as soon as the 20 header bytes are decoded, which takes 27 Base64 characters; whatever
    // follows is not looked at.
    for (size_t i = 0; i < stored.size() && decoded < kBlobHeaderBytes; ++i) {
        const wchar_t c = stored[i];
        // Blanks and line breaks are skipped, so Base64 text wrapped over several lines is still
        // recognised.
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') continue;
        const int value = base64Value(c);
        if (value < 0) return false;
        // Each character adds 6 bits, and a byte is taken from the top once 8 are there. For "AQ"
        // the values 0 and 16 make 12 bits; shifting right by 4 gives the byte 1, and the low 4
        // bits wait for the next character.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount < 8) continue;
        bitCount -= 8;
        header[decoded++] = static_cast<unsigned char>(bits >> bitCount);
        bits &= (1u << bitCount) - 1;
    }
    // Must come before the comparison: a shorter text leaves the end of header unset.
    if (decoded < kBlobHeaderBytes) return false;
    for (const auto& known : kProtectedBlobHeaders) {
        if (std::memcmp(header, known, kBlobHeaderBytes) == 0) return true;
    }
    return false;
}

void loadSettingsFrom(Settings& s, const IniReader& r) {
    const Settings& defaults = defaultSettings();
    // The service URL has no row in the table, so the settings file cannot change it.
    s.corvanta.url = kCorvantaServiceUrl;
    for (const SettingRow& row : kSettingsSchema) {
        switch (row.kind) {
            case SettingKind::Flag:
                // Any number other than 0 switches a flag on.
                row.member.flag(s) =
                    r.readInt(row.section, row.key, row.member.flag(defaults) ? 1 : 0) != 0;
                break;
            case SettingKind::Number: {
                const int32_t fallback = row.member.number(defaults);
                // The fallback serves twice: as the value for a missing key and, under the Port
                // rule, for a stored number out of range.
                row.member.number(s) =
                    applyLoadRule(row.rule, r.readInt(row.section, row.key, fallback), fallback);
                break;
            }
            case SettingKind::Text:
                row.member.text(s) =
                    r.readString(row.section, row.key, row.member.text(defaults).c_str());
                break;
            case SettingKind::ApiKey:
                readApiKey(r, row, row.member.target(s));
                break;
            case SettingKind::Choice:
                row.member.number(s) = readChoice(r, row, row.member.number(defaults));
                break;
        }
    }
}

bool saveSettingsTo(const Settings& s, const IniWriter& w) {
    // A failure is remembered but does not end the loop, so the remaining settings are still
    // written and the caller learns from false that at least one was not.
    bool ok = true;
    for (const SettingRow& row : kSettingsSchema) {
        std::wstring value;
        switch (row.kind) {
            case SettingKind::Flag:
                value = row.member.flag(s) ? L"1" : L"0";
                break;
            case SettingKind::Number:
                value = std::to_wstring(row.member.number(s));
                break;
            case SettingKind::Text:
                value = row.member.text(s);
                break;
            case SettingKind::ApiKey: {
                const DashboardTarget& target = row.member.target(s);
                // A key that did not load here may still unprotect on the PC or for the user
                // that wrote it: until a new one is typed, its stored text stays as it is.
                if (target.apiKeyLost && target.apiKey.empty()) continue;
                value = target.apiKey;
                // An empty key that was not lost is written as empty, which removes the stored
                // one. It skips protect, whose empty result would be taken as a failure.
                if (value.empty()) break;
                value = w.protect(value);
                if (value.empty()) {
                    // Never stored in clear text; the file keeps what it had.
                    ok = false;
                    // Goes on to the next row and so past the write below, while a break in this
                    // switch leads to it.
                    continue;
                }
                break;
            }
            case SettingKind::Choice:
                // Stored by name, not number, so reordering a choice list together with its enum
                // does not change what an existing file means.
                value = choiceName(row, row.member.number(s));
                break;
        }
        if (!w.write(row.section, row.key, value)) ok = false;
    }
    return ok;
}
