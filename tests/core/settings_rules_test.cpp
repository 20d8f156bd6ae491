/*
 * Loads and saves Settings against an INI file held in memory and checks the rules their keys go
 * by. FakeIni hands out a reader and a writer that work on its own map: a test puts text into
 * values, calls loadSettingsFrom and looks at the members, or calls saveSettingsTo and looks at
 * the map. Tables of rows drive the rules with many cases. Several tests set a member to a wrong
 * value before the load, since a load that skipped it would otherwise go unnoticed.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cwchar>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// An INI file held in memory, with the profile functions' missing-key behaviour.
struct FakeIni {
    // Keyed by section and key. A key that is absent and one that holds empty text are different
    // things here, and the load rules depend on it.
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> values;
    // The writes that went through, in order, which the map cannot tell because it sorts its keys.
    std::vector<std::pair<std::wstring, std::wstring>> writeOrder;
    // Makes each write fail and leave both the map and writeOrder as they were.
    bool readOnly = false;
    // Makes protect answer with empty text, which saveSettingsTo must take as a failure and not as
    // a key to store.
    bool protectFails = false;

    // The functions keep a pointer to this object, so it must outlive the reader. They look into
    // the map at the time of the call, not at the time the reader was made.
    IniReader reader() {
        IniReader r;
        // The default is for a missing key only. Text that is no number gives 0, not the default,
        // so "abc" reaches the load rules as 0.
        r.readInt = [this](const wchar_t* s, const wchar_t* k, int32_t def) {
            auto it = values.find({s, k});
            return it == values.end() ? def : parseDecimalInt(it->second);
        };
        r.readString = [this](const wchar_t* s, const wchar_t* k, const wchar_t* def) {
            auto it = values.find({s, k});
            return it == values.end() ? std::wstring(def) : it->second;
        };
        // A "P:" prefix plays the part of protection: "P:mine" gives "mine". Anything else is
        // refused and clear is left untouched, as for a key stored in clear or protected
        // elsewhere.
        r.unprotect = [](const std::wstring& stored, std::wstring& clear) {
            if (stored.rfind(L"P:", 0) != 0) return false;
            clear = stored.substr(2);
            return true;
        };
        return r;
    }

    // Tied to this object like the reader. The two flags are looked at on each call, so a test may
    // set them after the writer is made.
    IniWriter writer() {
        IniWriter w;
        w.write = [this](const wchar_t* s, const wchar_t* k, const std::wstring& v) {
            if (readOnly) return false;
            values[{s, k}] = v;
            writeOrder.emplace_back(s, k);
            return true;
        };
        w.protect = [this](const std::wstring& clear) {
            return protectFails ? std::wstring() : L"P:" + clear;
        };
        return w;
    }
};

// The defaults are written out as literals, so that changing one in the settings has to be
// confirmed here.
TEST(SettingsRules, DefaultsWhenEveryKeyIsMissing) {
    FakeIni ini;
    Settings s;
    loadSettingsFrom(s, ini.reader());
    EXPECT_TRUE(s.corvanta.enabled);
    // The corvanta address is a constant and not a key of the file, so no stored text can change
    // it.
    EXPECT_EQ(s.corvanta.url, kCorvantaServiceUrl);
    EXPECT_EQ(s.corvanta.intervalSeconds, 30);
    EXPECT_FALSE(s.wp.enabled);
    EXPECT_EQ(s.wp.url, L"https://dashboard.example.com");
    EXPECT_EQ(s.wp.intervalSeconds, 30);
    EXPECT_EQ(s.corvanta.repostMinutes, 0);
    EXPECT_EQ(s.wp.repostMinutes, 0);
    EXPECT_TRUE(s.loggerEnabled);
    EXPECT_EQ(s.loggerIp, L"0.0.0.0");
    EXPECT_EQ(s.loggerPort, 12060);
    EXPECT_TRUE(s.startMinimized);
    EXPECT_TRUE(s.updateCheck);
    EXPECT_EQ(s.updateLast, L"");
    EXPECT_TRUE(s.notifyPosting);
    EXPECT_FALSE(s.rigEnabled);
    EXPECT_EQ(s.rigHost, L"127.0.0.1");
    EXPECT_EQ(s.rigPort, 7809);
    EXPECT_EQ(s.rigInterval, 2);
    EXPECT_FALSE(s.wsjtxEnabled);
    EXPECT_EQ(s.wsjtxIp, L"127.0.0.1");
    EXPECT_EQ(s.wsjtxPort, 2237);
    EXPECT_FALSE(s.wsjtxOtherPcs);
    EXPECT_FALSE(s.js8callEnabled);
    EXPECT_EQ(s.js8callIp, L"127.0.0.1");
    EXPECT_EQ(s.js8callPort, 2242);
    EXPECT_FALSE(s.js8callOtherPcs);
}

// One stored interval and what it loads as. The section matters because the same text can load
// differently: "45" gives 30 under corvanta and 5 under wp.
struct IntervalCase {
    const wchar_t* section;
    const wchar_t* stored;
    int32_t expected;
};

// "corvanta_10_to_30": the section, the stored text and the interval it gives, as one name
// for GoogleTest and ctest alike.
std::string intervalCaseName(const IntervalCase& c) {
    std::string name;
    // Narrowing character by character is good for ASCII only, which is what the table holds.
    for (const wchar_t* p = c.section; *p; ++p) name.push_back(static_cast<char>(*p));
    name += "_";
    for (const wchar_t* p = c.stored; *p; ++p) {
        // GoogleTest allows only letters, digits and underscores in these names, so wp with "-30"
        // becomes "wp_minus30_to_5".
        if (*p == L'-') name += "minus";
        else name.push_back(static_cast<char>(*p));
    }
    return name + "_to_" + std::to_string(c.expected);
}

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << intervalCaseName(c); }

// Has no members of its own: TEST_P needs a fixture class to carry the parameter.
class IntervalRule : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalRule, SnapsStoredInterval) {
    FakeIni ini;
    ini.values[{GetParam().section, L"interval"}] = GetParam().stored;
    Settings s;
    loadSettingsFrom(s, ini.reader());
    const std::wstring section = GetParam().section;
    // A section that is neither corvanta nor wp is taken for hrd, so a row for a new section needs
    // its own branch here.
    const int32_t loaded = section == L"corvanta" ? s.corvanta.intervalSeconds
                           : section == L"wp"     ? s.wp.intervalSeconds
                                                  : s.rigInterval;
    EXPECT_EQ(loaded, GetParam().expected);
}

// An interval that is not offered becomes 5, and corvanta takes nothing under 30: wp turns 1 into
// 1 and 45 into 5, while corvanta turns both into 30. For hrd a stored "0" gives 5, though a
// missing key gives its default of 2.
INSTANTIATE_TEST_SUITE_P(
    Table, IntervalRule,
    ::testing::Values(IntervalCase{L"corvanta", L"30", 30}, IntervalCase{L"corvanta", L"300", 300},
                      IntervalCase{L"corvanta", L"60", 60}, IntervalCase{L"corvanta", L"10", 30},
                      IntervalCase{L"corvanta", L"1", 30}, IntervalCase{L"corvanta", L"45", 30},
                      IntervalCase{L"corvanta", L"abc", 30}, IntervalCase{L"wp", L"45", 5},
                      IntervalCase{L"wp", L"1", 1}, IntervalCase{L"wp", L"120", 120},
                      IntervalCase{L"wp", L"-30", 5}, IntervalCase{L"hrd", L"0", 5},
                      IntervalCase{L"hrd", L"1", 1}, IntervalCase{L"hrd", L"300", 300},
                      IntervalCase{L"hrd", L"301", 5}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) { return intervalCaseName(info.param); });

// A repost wait of 1 to 120 minutes loads as stored; anything else, as never (0), so that a
// value typed into the file by hand cannot post more often than the page allows. Typed into
// the page, a wait past the longest is the longest: the operator asked for a long one.
TEST(SettingsRules, RepostMinutesOutsideTheirRangeLoadAsNever) {
    // The last two columns part above 120: "121" loads as 0 but typed gives 120. "99999999999"
    // does the same, as it is read as the largest int32_t. Below 1 both give 0.
    const struct {
        const wchar_t* stored;
        int32_t loaded;
        int32_t typed;
    } cases[] = {{L"0", 0, 0},       {L"1", 1, 1},     {L"15", 15, 15},
                 {L"120", 120, 120}, {L"121", 0, 120}, {L"240", 0, 120},
                 {L"-1", 0, 0},      {L"abc", 0, 0},   {L"", 0, 0},
                 {L"99999999999", 0, 120}, {L" 7 ", 7, 7}};
    for (const auto& c : cases) {
        for (const wchar_t* section : {L"corvanta", L"wp"}) {
            FakeIni ini;
            ini.values[{section, L"repost_minutes"}] = c.stored;
            Settings s;
            loadSettingsFrom(s, ini.reader());
            const DashboardTarget& loaded = std::wstring(section) == L"wp" ? s.wp : s.corvanta;
            // The target whose section holds no key must stay at 0, which shows that the two
            // sections are not mixed up.
            const DashboardTarget& other = std::wstring(section) == L"wp" ? s.corvanta : s.wp;
            EXPECT_EQ(loaded.repostMinutes, c.loaded)
                << std::string(section, section + wcslen(section)) << " "
                << std::string(c.stored, c.stored + wcslen(c.stored));
            EXPECT_EQ(other.repostMinutes, 0);
            EXPECT_EQ(repostMinutesFromText(c.stored), c.typed)
                << std::string(c.stored, c.stored + wcslen(c.stored));
        }
    }
}

TEST(SettingsRules, EmptyStringStaysEmptyWhileMissingTakesDefault) {
    FakeIni ini;
    ini.values[{L"hrd", L"host"}] = L"";
    Settings s;
    loadSettingsFrom(s, ini.reader());
    EXPECT_EQ(s.rigHost, L"");
}

// "2" counts as on. "junk" reads as 0 and so turns start_minimized off, although its default is
// on. Saving then writes plain 1 and 0, whatever text was there before.
TEST(SettingsRules, BooleanIsOnWhenNotZeroAndSavedAsOne) {
    FakeIni ini;
    ini.values[{L"udp", L"enabled"}] = L"2";
    ini.values[{L"app", L"start_minimized"}] = L"junk";
    Settings s;
    loadSettingsFrom(s, ini.reader());
    EXPECT_TRUE(s.loggerEnabled);
    EXPECT_FALSE(s.startMinimized);
    saveSettingsTo(s, ini.writer());
    // The extra parentheses are needed: the preprocessor does not group by braces, so the comma
    // inside them would split the macro's arguments.
    EXPECT_EQ((ini.values[{L"udp", L"enabled"}]), L"1");
    EXPECT_EQ((ini.values[{L"app", L"start_minimized"}]), L"0");
}

// A key typed into the file by hand does not unprotect and is taken as it stands; the next save
// replaces it with its protected form. A key that was already protected comes through a load and a
// save unchanged.
TEST(SettingsRules, ClearTextKeyLoadsAndIsSavedProtected) {
    FakeIni ini;
    ini.values[{L"corvanta", L"api_key"}] = L"secret-key";
    ini.values[{L"wp", L"api_key"}] = L"P:already";
    Settings s;
    loadSettingsFrom(s, ini.reader());
    EXPECT_EQ(s.corvanta.apiKey, L"secret-key");
    EXPECT_EQ(s.wp.apiKey, L"already");
    saveSettingsTo(s, ini.writer());
    EXPECT_EQ((ini.values[{L"corvanta", L"api_key"}]), L"P:secret-key");
    EXPECT_EQ((ini.values[{L"wp", L"api_key"}]), L"P:already");
}

TEST(SettingsRules, ProtectedKeyThatDoesNotUnprotectLoadsEmptyAndLost) {
    // A blob from another user or PC: its header, then anything.
    const std::wstring foreignBlob =
        L"AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAq2rnYcDZ0kyf0VSXHfy5ZwQAAAA=";
    // Text that does not unprotect is either a protected key from elsewhere, which loads empty and
    // marked lost, or clear text, which is the key itself. The start of the text decides: line
    // breaks inside it do not hide a blob, but a header that is cut short or differs in one byte
    // makes it clear text.
    const struct {
        const char* what;
        std::wstring stored;
        std::wstring key;
        bool lost;
    } cases[] = {
        {"foreign blob", foreignBlob, L"", true},
        {"blob as Wine writes it", L"AQAAAFdpbmUgQ3J5cHQzMiBvawABAAAAV2luZSBD", L"", true},
        {"foreign blob with line breaks", L"AQAAANCMnd8B\r\nFdERjHoAwE/Cl+sBAAAA", L"", true},
        {"header cut short", L"AQAAANCMnd8BFdERjHoAwE", L"AQAAANCMnd8BFdERjHoAwE", false},
        {"one header byte differs", L"AQAAANCMnd8BFdERjHoAwE/Cl+oBAAAA",
         L"AQAAANCMnd8BFdERjHoAwE/Cl+oBAAAA", false},
        {"clear text", L"my-secret-key", L"my-secret-key", false},
        {"clear text of Base64 letters", L"AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         L"AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
        {"protected here", L"P:mine", L"mine", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIni ini;
        ini.values[{L"wp", L"api_key"}] = c.stored;
        Settings s;
        // Set to the opposite of what is expected, so that the load has to write the flag in both
        // directions.
        s.wp.apiKeyLost = !c.lost;
        loadSettingsFrom(s, ini.reader());
        EXPECT_EQ(s.wp.apiKey, c.key);
        EXPECT_EQ(s.wp.apiKeyLost, c.lost);
        // The mark belongs to one target: losing the wp key says nothing about the corvanta one.
        EXPECT_FALSE(s.corvanta.apiKeyLost);
    }
}

// The same settings are saved twice, so the read-only file is the only cause of the second result.
TEST(SettingsRules, FailedWriteIsReported) {
    FakeIni ini;
    Settings s;
    EXPECT_TRUE(saveSettingsTo(s, ini.writer()));
    ini.readOnly = true;
    EXPECT_FALSE(saveSettingsTo(s, ini.writer()));
}

// When protecting fails, the save reports it and leaves the old key in the file. The port comes
// after the key in the table, so finding it written shows that the save went on with the remaining
// rows.
TEST(SettingsRules, KeyThatCannotBeProtectedIsNeverWrittenInClearOrEmptied) {
    FakeIni ini;
    ini.values[{L"corvanta", L"api_key"}] = L"P:old";
    Settings s;
    s.corvanta.apiKey = L"new-secret";
    ini.protectFails = true;
    EXPECT_FALSE(saveSettingsTo(s, ini.writer()));
    EXPECT_EQ((ini.values[{L"corvanta", L"api_key"}]), L"P:old");
    EXPECT_EQ((ini.values[{L"udp", L"port"}]), L"12060");
}

// A lost key is empty in memory while its text is still in the file. Writing the empty value would
// destroy a key that the user or PC it belongs to could still read, so the save passes it over
// until a new one is typed.
TEST(SettingsRules, KeyThatMustBeEnteredAgainKeepsItsStoredTextUntilOneIsTyped) {
    const std::wstring foreign = L"AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAq2rnYcDZ0kyf0VSXHfy5ZwQAAAA=";
    const struct {
        const char* what;
        bool lost;
        std::wstring typed;
        std::wstring stored;  // after the save
    } cases[] = {
        {"lost, field left empty", true, L"", foreign},
        {"lost, a new key typed", true, L"new", L"P:new"},
        {"not lost, field emptied", false, L"", L""},
        {"not lost, a new key typed", false, L"new", L"P:new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIni ini;
        // Both targets start out lost. Only wp is changed below, and corvanta serves as the one
        // left alone.
        ini.values[{L"corvanta", L"api_key"}] = foreign;
        ini.values[{L"wp", L"api_key"}] = foreign;
        Settings s;
        loadSettingsFrom(s, ini.reader());
        // Checked before the flag is overwritten, so that the rows rest on a key that really
        // loaded as lost.
        ASSERT_TRUE(s.wp.apiKeyLost);
        s.wp.apiKeyLost = c.lost;
        s.wp.apiKey = c.typed;
        // An unrelated change, to show that a key passed over does not hold back the other
        // settings.
        s.loggerPort = 5000;
        // Passing over a lost key is no failure, so the save still reports success.
        EXPECT_TRUE(saveSettingsTo(s, ini.writer()));
        EXPECT_EQ((ini.values[{L"wp", L"api_key"}]), c.stored);
        EXPECT_EQ((ini.values[{L"udp", L"port"}]), L"5000");
        // The other target, still lost and empty, is never written either.
        EXPECT_EQ((ini.values[{L"corvanta", L"api_key"}]), foreign);
        // Counts the rows passed over: both keys when wp keeps its foreign text, otherwise only
        // corvanta's. The total follows the schema's size, so new settings do not upset it.
        EXPECT_EQ(ini.writeOrder.size(), kSettingsSchemaSize - (c.stored == foreign ? 2 : 1));
    }
}

// With no key and nothing lost, the stored text is plainly empty. It does not go through protect,
// which would have left "P:" here.
TEST(SettingsRules, EmptyKeyIsWrittenEmpty) {
    FakeIni ini;
    Settings s;
    loadSettingsFrom(s, ini.reader());
    saveSettingsTo(s, ini.writer());
    EXPECT_EQ((ini.values[{L"corvanta", L"api_key"}]), L"");
}

TEST(SettingsRules, SaveWritesAllKeysInTableOrder) {
    FakeIni ini;
    Settings s;
    saveSettingsTo(s, ini.writer());
    // Order and completeness are both checked, so a row added to the schema, or moved in it, has
    // to be added or moved here too.
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"corvanta", L"enabled"}, {L"corvanta", L"id"}, {L"corvanta", L"api_key"},
        {L"corvanta", L"interval"}, {L"corvanta", L"repost_minutes"}, {L"wp", L"enabled"},
        {L"wp", L"url"}, {L"wp", L"id"}, {L"wp", L"api_key"}, {L"wp", L"interval"},
        {L"wp", L"repost_minutes"}, {L"udp", L"enabled"}, {L"udp", L"ip"},
        {L"udp", L"port"}, {L"udp", L"forward"}, {L"app", L"start_minimized"}, {L"app", L"update_check"},
        {L"app", L"update_last"}, {L"app", L"update_skip"}, {L"app", L"notify_posting"},
        {L"hrd", L"enabled"},
        {L"hrd", L"host"}, {L"hrd", L"port"}, {L"hrd", L"interval"}, {L"hrd", L"mycall"},
        {L"hrd", L"operator"}, {L"hrd", L"program"}, {L"hrd", L"tci_receiver"},
        {L"hrd", L"omnirig_rig"}, {L"wsjtx", L"enabled"}, {L"wsjtx", L"ip"},
        {L"wsjtx", L"port"}, {L"wsjtx", L"other_pcs"}, {L"wsjtx", L"forward"},
        {L"js8call", L"enabled"}, {L"js8call", L"ip"}, {L"js8call", L"port"},
        {L"js8call", L"forward"}, {L"js8call", L"other_pcs"}};
    EXPECT_EQ(ini.writeOrder, expected);
}

// 70000 is no valid port, yet the load neither corrects it nor falls back to 12060.
TEST(SettingsRules, OutOfRangePortStaysAsReadUntilTheFormApplies) {
    FakeIni ini;
    ini.values[{L"udp", L"port"}] = L"70000";
    Settings s;
    loadSettingsFrom(s, ini.reader());
    EXPECT_EQ(s.loggerPort, 70000);
}

// A stored rig port and what it loads as; name is also the test's name, so it must be unique and
// made of letters, digits and underscores.
struct RigPortCase {
    const char* name;
    const wchar_t* stored;
    int32_t loaded;
};

void PrintTo(const RigPortCase& c, std::ostream* os) { *os << c.name; }

class RigPortRule : public ::testing::TestWithParam<RigPortCase> {};

// Unlike the UDP port, which the page shows as read so the bind error names it, the rig port
// falls back to its default as the form does.
TEST_P(RigPortRule, OutOfRangeFallsBackToTheDefault) {
    // No program is stored, so the fallback seen here is HRD's port, 7809.
    FakeIni ini;
    ini.values[{L"hrd", L"port"}] = GetParam().stored;
    Settings s;
    loadSettingsFrom(s, ini.reader());
    EXPECT_EQ(s.rigPort, GetParam().loaded);
}

// The range is 1 to 65535 with both ends included, hence the rows at 0, 1, 65535 and 65536. "abc"
// reads as 0 and so falls out of it as well.
INSTANTIATE_TEST_SUITE_P(
    Table, RigPortRule,
    ::testing::Values(RigPortCase{"above_16_bits", L"70000", 7809},
                      RigPortCase{"just_above", L"65536", 7809},
                      RigPortCase{"zero", L"0", 7809}, RigPortCase{"negative", L"-4532", 7809},
                      RigPortCase{"letters", L"abc", 7809}, RigPortCase{"highest", L"65535", 65535},
                      RigPortCase{"lowest", L"1", 1}, RigPortCase{"typical", L"4532", 4532}),
    [](const ::testing::TestParamInfo<RigPortCase>& info) { return std::string(info.param.name); });

// The stored keys of one section and the members they should give. Keys left out of stored are
// missing from the file and take their defaults.
struct WsjtxKeysCase {
    const char* name;
    std::map<std::wstring, std::wstring> stored;  // keys of [wsjtx]
    bool enabled;
    const wchar_t* ip;
    int32_t port;
    // Defaults to false so that the rows that do not deal with it can leave it out.
    bool otherPcs = false;
};

void PrintTo(const WsjtxKeysCase& c, std::ostream* os) { *os << c.name; }

class WsjtxKeys : public ::testing::TestWithParam<WsjtxKeysCase> {};

// A file from before the listener existed has no [wsjtx] section and loads with it off; the
// other sections load as they always did.
TEST_P(WsjtxKeys, LoadFromTheirSection) {
    FakeIni ini;
    // Two keys of other sections, both away from their defaults, so that the checks at the end
    // show they were really read.
    ini.values[{L"hrd", L"enabled"}] = L"1";
    ini.values[{L"udp", L"port"}] = L"12061";
    for (const auto& [key, value] : GetParam().stored) ini.values[{L"wsjtx", key}] = value;
    Settings s;
    loadSettingsFrom(s, ini.reader());
    EXPECT_EQ(s.wsjtxEnabled, GetParam().enabled);
    EXPECT_EQ(s.wsjtxIp, GetParam().ip);
    EXPECT_EQ(s.wsjtxPort, GetParam().port);
    EXPECT_EQ(s.wsjtxOtherPcs, GetParam().otherPcs);
    EXPECT_TRUE(s.rigEnabled);
    EXPECT_EQ(s.loggerPort, 12061);
}

// Both "70000" and "abc" bring the port back to 2237, unlike the logger's port, which stays as
// read. An empty address stays empty, and "yes" is not a number, so it reads as 0 and leaves
// other_pcs off.
INSTANTIATE_TEST_SUITE_P(
    Table, WsjtxKeys,
    ::testing::Values(
        WsjtxKeysCase{"file_without_the_section", {}, false, L"127.0.0.1", 2237},
        WsjtxKeysCase{"multicast_group",
                      {{L"enabled", L"1"}, {L"ip", L"239.255.0.1"}, {L"port", L"2238"}},
                      true, L"239.255.0.1", 2238},
        WsjtxKeysCase{"only_enabled", {{L"enabled", L"1"}}, true, L"127.0.0.1", 2237},
        WsjtxKeysCase{"port_out_of_range", {{L"port", L"70000"}}, false, L"127.0.0.1", 2237},
        WsjtxKeysCase{"port_not_a_number", {{L"port", L"abc"}}, false, L"127.0.0.1", 2237},
        WsjtxKeysCase{"empty_address_stays_empty", {{L"ip", L""}}, false, L"", 2237},
        WsjtxKeysCase{"other_pcs_ticked",
                      {{L"enabled", L"1"}, {L"ip", L"239.255.0.1"}, {L"other_pcs", L"1"}},
                      true, L"239.255.0.1", 2237, true},
        WsjtxKeysCase{"other_pcs_not_a_flag", {{L"other_pcs", L"yes"}}, false, L"127.0.0.1", 2237,
                      false}),
    [](const ::testing::TestParamInfo<WsjtxKeysCase>& info) { return std::string(info.param.name); });

struct DecimalCase {
    const char* name;
    const wchar_t* text;
    int32_t value;
};

void PrintTo(const DecimalCase& c, std::ostream* os) { *os << c.name; }

class DecimalText : public ::testing::TestWithParam<DecimalCase> {};

// The FakeIni reader uses this same function, so the load tests in this file rest on what is
// checked here.
TEST_P(DecimalText, ParsesLikeAFormField) {
    EXPECT_EQ(parseDecimalInt(GetParam().text), GetParam().value);
}

// Leading spaces and a sign are accepted and reading stops at the first character that is no
// digit: "  +42x" gives 42. With no digits the result is 0. Numbers too large or too small stop at
// the ends of int32_t instead of wrapping round to something that looks valid.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalText,
    ::testing::Values(DecimalCase{"digits", L"12060", 12060}, DecimalCase{"spaces_sign_and_tail", L"  +42x", 42},
                      DecimalCase{"negative", L"-3", -3}, DecimalCase{"letters", L"abc", 0},
                      DecimalCase{"empty", L"", 0}, DecimalCase{"too_big", L"99999999999", INT32_MAX},
                      DecimalCase{"too_small", L"-99999999999", INT32_MIN}),
    [](const ::testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.name); });

// The second argument comes back for anything outside 1 to 65535, including text that has no
// number in it.
TEST(SettingsRules, PortOrDefault) {
    EXPECT_EQ(portOrDefault(L"70000", 12060), 12060);
    EXPECT_EQ(portOrDefault(L"0", 12060), 12060);
    EXPECT_EQ(portOrDefault(L"letters", 7809), 7809);
    EXPECT_EQ(portOrDefault(L"65535", 12060), 65535);
    EXPECT_EQ(portOrDefault(L"1", 12060), 1);
}

// Only the host is left: the scheme, the port 18080 and the path are dropped.
TEST(SettingsRules, ServiceHostName) {
    EXPECT_EQ(serviceHostName(L"https://corvanta.example"), L"corvanta.example");
    EXPECT_EQ(serviceHostName(L"http://127.0.0.1:18080/x"), L"127.0.0.1");
}

// The rig control program is kept by name; a file from before the choice, or one with a name
// this version does not know, reads as Ham Radio Deluxe, which is what it always polled.
TEST(SettingsRules, RigProgramLoadsByNameAndAnyOtherTextAsHrd) {
    // Names are matched whole, without regard to case or to blanks around them: " FLRig\t" is
    // flrig, but "flrig2" is not. Numbers are not accepted, so "1" reads as HRD.
    const struct {
        const wchar_t* stored;  // null: no such key
        int32_t loaded;
    } cases[] = {
        {nullptr, kRigProgramHrd},   {L"hrd", kRigProgramHrd},
        {L"rigctld", kRigProgramRigctld}, {L"flrig", kRigProgramFlrig},
        {L" FLRig\t", kRigProgramFlrig}, {L"RIGCTLD", kRigProgramRigctld},
        {L"", kRigProgramHrd},       {L"hamlib", kRigProgramHrd},
        {L"1", kRigProgramHrd},      {L"flrig2", kRigProgramHrd},
        {L"flex", kRigProgramFlex},  {L" FLEX ", kRigProgramFlex},
        {L"flexradio", kRigProgramHrd}, {L"smartsdr", kRigProgramHrd},
        {L"tci", kRigProgramTci},    {L" TCI ", kRigProgramTci},
        {L"expertsdr", kRigProgramHrd},
        {L"omnirig", kRigProgramOmnirig}, {L"OmniRig", kRigProgramOmnirig},
        {L"omni", kRigProgramHrd},
    };
    for (const auto& c : cases) {
        FakeIni ini;
        if (c.stored) ini.values[{L"hrd", L"program"}] = c.stored;
        Settings s;
        // This is 9, which no row expects, so the load must set the member even when the key is
        // missing.
        s.rigProgram = kRigProgramFlrig + 7;
        loadSettingsFrom(s, ini.reader());
        EXPECT_EQ(s.rigProgram, c.loaded) << (c.stored ? "stored" : "missing");
    }
}

// The numbers used in memory never reach the file. -1 and kRigProgramCount lie just outside the
// valid range and are saved as hrd, which is also how an unknown name loads.
TEST(SettingsRules, RigProgramIsSavedByNameAndAnUnknownValueAsHrd) {
    const struct {
        int32_t program;
        const wchar_t* saved;
    } cases[] = {
        {kRigProgramHrd, L"hrd"}, {kRigProgramRigctld, L"rigctld"}, {kRigProgramFlrig, L"flrig"},
        {3, L"flex"},             {-1, L"hrd"},
        {kRigProgramTci, L"tci"}, {kRigProgramOmnirig, L"omnirig"}, {kRigProgramCount, L"hrd"},
    };
    for (const auto& c : cases) {
        FakeIni ini;
        Settings s;
        s.rigProgram = c.program;
        ASSERT_TRUE(saveSettingsTo(s, ini.writer()));
        EXPECT_EQ((ini.values[{L"hrd", L"program"}]), c.saved) << c.program;
        // The other [hrd] keys keep their meaning whichever program they are for.
        EXPECT_EQ((ini.values[{L"hrd", L"port"}]), L"7809");
    }
}

// TCI's receiver is 0 or 1; a file from before it, or any other value, follows receiver 0. It
// and OmniRig's radio are the last keys of [hrd].
TEST(SettingsRules, TciReceiverLoadsAsZeroOrOneAndIsSavedAtTheEndOfItsSection) {
    // A value out of range goes to 0 and not to the nearest one, so "2" gives 0 rather than 1.
    const struct {
        const wchar_t* stored;  // null: no such key
        int32_t loaded;
    } cases[] = {
        {nullptr, 0}, {L"0", 0}, {L"1", 1}, {L" 1 ", 1}, {L"2", 0}, {L"-1", 0}, {L"rx2", 0},
        {L"", 0},
    };
    for (const auto& c : cases) {
        FakeIni ini;
        if (c.stored) ini.values[{L"hrd", L"tci_receiver"}] = c.stored;
        Settings s;
        // Not a valid receiver, so the row with the missing key shows that the default is written
        // too.
        s.tciReceiver = 7;
        loadSettingsFrom(s, ini.reader());
        EXPECT_EQ(s.tciReceiver, c.loaded) << (c.stored ? "stored" : "missing");
    }
    for (const int32_t receiver : {0, 1}) {
        FakeIni ini;
        Settings s;
        s.tciReceiver = receiver;
        ASSERT_TRUE(saveSettingsTo(s, ini.writer()));
        EXPECT_EQ((ini.values[{L"hrd", L"tci_receiver"}]), std::to_wstring(receiver));
    }
    // After the loop this is the index of the last [hrd] row in the schema. The check on last - 1
    // relies on the rows of the section standing together.
    size_t last = 0;
    for (size_t i = 0; i < kSettingsSchemaSize; ++i) {
        if (std::wstring(kSettingsSchema[i].section) == L"hrd") last = i;
    }
    // OmniRig's radio follows it, the newest key last.
    EXPECT_EQ(std::wstring(kSettingsSchema[last - 1].key), L"tci_receiver");
    EXPECT_EQ(std::wstring(kSettingsSchema[last].key), L"omnirig_rig");
}

// OmniRig's radio is kept as OmniRig numbers it, 1 or 2; a file from before the choice, or any
// other value, reads as Rig 1.
TEST(SettingsRules, OmnirigRigLoadsAndSavesAsOneOrTwo) {
    // The file counts from 1 and the member from 0: "2" loads as 1 and is saved as "2" again.
    // Anything else loads as 0 and is saved as "1".
    const struct {
        const wchar_t* stored;  // null: no such key
        int32_t loaded;
        const wchar_t* saved;
    } cases[] = {
        {nullptr, 0, L"1"}, {L"1", 0, L"1"}, {L"2", 1, L"2"}, {L" 2 ", 1, L"2"},
        {L"3", 0, L"1"},    {L"0", 0, L"1"}, {L"", 0, L"1"},  {L"rig2", 0, L"1"},
    };
    for (const auto& c : cases) {
        FakeIni ini;
        if (c.stored) ini.values[{L"hrd", L"omnirig_rig"}] = c.stored;
        Settings s;
        s.omnirigRig = 5;
        loadSettingsFrom(s, ini.reader());
        EXPECT_EQ(s.omnirigRig, c.loaded) << (c.stored ? c.stored : L"missing");
        // Saved into a second, empty file, so that the text found there cannot be what was stored
        // for the load.
        FakeIni out;
        ASSERT_TRUE(saveSettingsTo(s, out.writer()));
        EXPECT_EQ((out.values[{L"hrd", L"omnirig_rig"}]), c.saved);
    }
}

}  // namespace
