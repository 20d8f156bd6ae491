/*
 * Turns settings.ini values into a Settings object and back, using only the reader and writer
 * callbacks it is given, so it makes no platform calls itself. Loading passes stored intervals
 * through snapInterval and API keys through readApiKey, which tells a protected key from a
 * clear-text one by its decoded header. Saving writes the same section and key names that loading
 * reads, so a key renamed on one side must be renamed on the other. The small text parsers here
 * share no state with either direction.
 */
#include "settings/settings.h"

#include <climits>
#include <cstring>

#include "status/number_text.h"

#ifndef VANTREL_SERVICE_URL
#define VANTREL_SERVICE_URL "https://corvanta.example"
#endif

// Two steps are needed because ## pastes its argument unexpanded: a single macro would produce the
// name LVANTREL_SERVICE_URL instead of a wide literal. The build must therefore define the URL as
// a quoted narrow string.
#define VANTREL_WIDEN2(x) L##x
#define VANTREL_WIDEN(x) VANTREL_WIDEN2(x)

const wchar_t* const kCorvantaServiceUrl = VANTREL_WIDEN(VANTREL_SERVICE_URL);
const wchar_t* const kDefaultWpUrl = L"https://dashboard.example.com";

// There is no rounding to the nearest entry: 45 becomes 5, not 30 or 60. The case list repeats
// kOfferedIntervals and the default repeats kFallbackInterval, so they have to change together.
int32_t snapInterval(int32_t seconds) {
    switch (seconds) {
        case 1: case 2: case 5: case 10: case 30: case 60: case 120: case 300:
            return seconds;
        default:
            return 5;
    }
}

int32_t parseDecimalInt(const std::wstring& text) {
    const int64_t value = readLeadingInteger(text);
    // Clamping comes before the narrowing cast, so 3000000000 ends as 2147483647 and not as a
    // negative number.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

// Text without digits parses as 0 and so takes the fallback, as does 70000; "2237x" still gives
// 2237. The fallback itself is not range-checked.
int32_t portOrDefault(const std::wstring& text, int32_t fallback) {
    const int32_t port = parseDecimalInt(text);
    return (port >= 1 && port <= 65535) ? port : fallback;
}

std::wstring serviceHostName(const std::wstring& url) {
    size_t start = url.find(L"://");
    start = (start == std::wstring::npos) ? 0 : start + 3;
    size_t end = url.find_first_of(L":/\\?#", start);
    return url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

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

void readApiKey(const IniReader& reader, const wchar_t* section, DashboardTarget& target) {
    // Reset first, so that loading into an object used before does not keep an old mark.
    target.apiKeyLost = false;
    target.apiKey = reader.readString(section, L"api_key", L"");
    if (target.apiKey.empty()) return;
    std::wstring clear;
    // The clear text goes into its own variable, so a failed attempt leaves the stored text in
    // apiKey for the header check below.
    if (reader.unprotect && reader.unprotect(target.apiKey, clear)) {
        target.apiKey = clear;
    } else if (looksLikeProtectedKey(target.apiKey)) {
        // Posting its Base64 text as the key, or protecting that again, would be wrong.
        target.apiKey.clear();
        target.apiKeyLost = true;
    }
    // Otherwise a key written before protection existed, or typed into the file by hand.
}

std::wstring boolText(bool value) { return value ? L"1" : L"0"; }

std::wstring intText(int32_t value) { return std::to_wstring(value); }

}  // namespace

// Decodes only as much as the comparison needs: 27 Base64 characters give the 20 bytes, and
// whatever follows is not looked at. Blanks and line breaks are skipped; another character outside
// the alphabet, padding included, means no if it comes before that point.
bool looksLikeProtectedKey(const std::wstring& stored) {
    unsigned char header[kBlobHeaderBytes];
    size_t decoded = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    for (size_t i = 0; i < stored.size() && decoded < kBlobHeaderBytes; ++i) {
        const wchar_t c = stored[i];
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') continue;
        const int value = base64Value(c);
        if (value < 0) return false;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount < 8) continue;
        bitCount -= 8;
        // For "AQ" the values 0 and 16 make 12 bits; shifting right by 4 gives the byte 0x01, and
        // the 4 low bits stay for the next one.
        header[decoded++] = static_cast<unsigned char>(bits >> bitCount);
        // Dropping the bits already used keeps the accumulator small, so the next shift by 6
        // cannot overflow.
        bits &= (1u << bitCount) - 1;
    }
    if (decoded < kBlobHeaderBytes) return false;
    for (const auto& known : kProtectedBlobHeaders) {
        if (std::memcmp(header, known, kBlobHeaderBytes) == 0) return true;
    }
    return false;
}

void loadSettingsFrom(Settings& s, const IniReader& r) {
    // Set from the build constant and not from the file; saveSettingsTo accordingly writes no url
    // for this section.
    s.corvanta.url = kCorvantaServiceUrl;
    s.corvanta.enabled = r.readInt(L"corvanta", L"enabled", 1) != 0;
    s.corvanta.id = r.readString(L"corvanta", L"id", L"");
    readApiKey(r, L"corvanta", s.corvanta);
    s.corvanta.intervalSeconds = snapInterval(r.readInt(L"corvanta", L"interval", 30));
    // Must follow the snap, which lets 10 through and can itself return 5: a stored 10 or 45 both
    // end as 30.
    if (s.corvanta.intervalSeconds < 30) s.corvanta.intervalSeconds = 30;

    s.wp.enabled = r.readInt(L"wp", L"enabled", 0) != 0;
    s.wp.url = r.readString(L"wp", L"url", kDefaultWpUrl);
    s.wp.id = r.readString(L"wp", L"id", L"");
    readApiKey(r, L"wp", s.wp);
    // No lower limit here, so this dashboard may be posted to at any offered interval, down to 1
    // second.
    s.wp.intervalSeconds = snapInterval(r.readInt(L"wp", L"interval", 30));

    s.udpEnabled = r.readInt(L"udp", L"enabled", 1) != 0;
    s.udpIp = r.readString(L"udp", L"ip", L"0.0.0.0");
    s.udpPort = r.readInt(L"udp", L"port", kDefaultUdpPort);

    s.startMinimized = r.readInt(L"app", L"start_minimized", 1) != 0;
    s.updateCheck = r.readInt(L"app", L"update_check", 1) != 0;
    s.updateLast = r.readString(L"app", L"update_last", L"");
    s.updateSkip = r.readString(L"app", L"update_skip", L"");

    s.hrdEnabled = r.readInt(L"hrd", L"enabled", 0) != 0;
    s.hrdHost = r.readString(L"hrd", L"host", L"127.0.0.1");
    s.hrdPort = r.readInt(L"hrd", L"port", kDefaultHrdPort);
    // The default passes through the snap as well, so it has to be an offered interval or a
    // missing key would load as 5.
    s.hrdInterval = snapInterval(r.readInt(L"hrd", L"interval", 2));
    s.hrdMycall = r.readString(L"hrd", L"mycall", L"");
    s.hrdOperator = r.readString(L"hrd", L"operator", L"");
}

bool saveSettingsTo(const Settings& s, const IniWriter& w) {
    bool ok = true;
    // A failed write is remembered but does not stop the later ones; the result only tells whether
    // everything succeeded.
    auto put = [&](const wchar_t* section, const wchar_t* key, const std::wstring& value) {
        if (!w.write(section, key, value)) ok = false;
    };
    auto putKey = [&](const wchar_t* section, const std::wstring& clear) {
        if (clear.empty()) {
            put(section, L"api_key", clear);
            return;
        }
        const std::wstring stored = w.protect(clear);
        // An empty result means protection failed. Nothing is written for this key, so the text
        // already in the target stays, and the save as a whole reports failure.
        if (stored.empty()) {
            ok = false;
            return;
        }
        put(section, L"api_key", stored);
    };
    put(L"corvanta", L"enabled", boolText(s.corvanta.enabled));
    put(L"corvanta", L"id", s.corvanta.id);
    putKey(L"corvanta", s.corvanta.apiKey);
    put(L"corvanta", L"interval", intText(s.corvanta.intervalSeconds));

    put(L"wp", L"enabled", boolText(s.wp.enabled));
    put(L"wp", L"url", s.wp.url);
    put(L"wp", L"id", s.wp.id);
    putKey(L"wp", s.wp.apiKey);
    put(L"wp", L"interval", intText(s.wp.intervalSeconds));

    put(L"udp", L"enabled", boolText(s.udpEnabled));
    put(L"udp", L"ip", s.udpIp);
    put(L"udp", L"port", intText(s.udpPort));

    put(L"app", L"start_minimized", boolText(s.startMinimized));
    put(L"app", L"update_check", boolText(s.updateCheck));
    put(L"app", L"update_last", s.updateLast);
    put(L"app", L"update_skip", s.updateSkip);

    put(L"hrd", L"enabled", boolText(s.hrdEnabled));
    put(L"hrd", L"host", s.hrdHost);
    put(L"hrd", L"port", intText(s.hrdPort));
    put(L"hrd", L"interval", intText(s.hrdInterval));
    put(L"hrd", L"mycall", s.hrdMycall);
    put(L"hrd", L"operator", s.hrdOperator);
    // saveSettings passes this result on to changeSettingsFile, which puts the new copy in place
    // only on true, so one failed key discards the whole save.
    return ok;
}
