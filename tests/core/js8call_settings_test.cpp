// The JS8Call listener's keys: [js8call] after [wsjtx], off by default, and a file from before
// them loads everything else as it always did.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"

namespace {

using Ini = std::map<std::pair<std::wstring, std::wstring>, std::wstring>;

IniReader readerOf(const Ini& values) {
    IniReader r;
    r.readInt = [&values](const wchar_t* s, const wchar_t* k, int32_t def) {
        auto it = values.find({s, k});
        return it == values.end() ? def : parseDecimalInt(it->second);
    };
    r.readString = [&values](const wchar_t* s, const wchar_t* k, const wchar_t* def) {
        auto it = values.find({s, k});
        return it == values.end() ? std::wstring(def) : it->second;
    };
    r.unprotect = [](const std::wstring&, std::wstring&) { return false; };
    return r;
}

TEST(Js8callSettings, LoadFromTheirSection) {
    const struct {
        const char* label;
        std::map<std::wstring, std::wstring> stored;  // keys of [js8call]
        bool enabled;
        const wchar_t* ip;
        int32_t port;
        bool otherPcs = false;
    } cases[] = {
        {"file without the section", {}, false, L"127.0.0.1", 2242},
        {"enabled on another port", {{L"enabled", L"1"}, {L"port", L"2243"}}, true, L"127.0.0.1", 2243},
        {"every interface", {{L"enabled", L"1"}, {L"ip", L"0.0.0.0"}}, true, L"0.0.0.0", 2242},
        {"port out of range", {{L"port", L"70000"}}, false, L"127.0.0.1", 2242},
        {"port zero", {{L"port", L"0"}}, false, L"127.0.0.1", 2242},
        {"port not a number", {{L"port", L"abc"}}, false, L"127.0.0.1", 2242},
        {"empty address stays empty", {{L"ip", L""}}, false, L"", 2242},
        {"a group with other PCs", {{L"ip", L"239.255.0.1"}, {L"other_pcs", L"1"}}, false,
         L"239.255.0.1", 2242, true},
        {"other PCs not a flag", {{L"other_pcs", L"yes"}}, false, L"127.0.0.1", 2242, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Ini ini = {{{L"wsjtx", L"enabled"}, L"1"}, {{L"wsjtx", L"port"}, L"2238"},
                   {{L"udp", L"port"}, L"12061"}};
        for (const auto& [key, value] : c.stored) ini[{L"js8call", key}] = value;
        Settings s;
        loadSettingsFrom(s, readerOf(ini));
        EXPECT_EQ(s.js8callEnabled, c.enabled);
        EXPECT_EQ(s.js8callIp, c.ip);
        EXPECT_EQ(s.js8callPort, c.port);
        EXPECT_EQ(s.js8callOtherPcs, c.otherPcs);
        // WSJT-X's box is its own.
        EXPECT_FALSE(s.wsjtxOtherPcs);
        // Its neighbours load as they always did.
        EXPECT_TRUE(s.wsjtxEnabled);
        EXPECT_EQ(s.wsjtxPort, 2238);
        EXPECT_EQ(s.loggerPort, 12061);
    }
}

// A file is written section by section in the schema's order: [js8call] comes right after
// [wsjtx], as its last section.
TEST(Js8callSettings, SavedAfterTheWsjtxSection) {
    Settings s;
    s.js8callEnabled = true;
    s.js8callIp = L"0.0.0.0";
    s.js8callPort = 2243;
    s.js8callOtherPcs = true;
    std::vector<std::pair<std::wstring, std::wstring>> order;
    Ini written;
    IniWriter w;
    w.write = [&](const wchar_t* section, const wchar_t* key, const std::wstring& value) {
        order.emplace_back(section, key);
        written[{section, key}] = value;
        return true;
    };
    w.protect = [](const std::wstring& clear) { return L"P:" + clear; };
    ASSERT_TRUE(saveSettingsTo(s, w));
    ASSERT_GE(order.size(), 6u);
    // The box for other PCs is the section's last key, so that a file from before it reads the
    // same.
    const std::vector<std::pair<std::wstring, std::wstring>> tail(order.end() - 6, order.end());
    EXPECT_EQ(tail, (std::vector<std::pair<std::wstring, std::wstring>>{
                        {L"wsjtx", L"forward"}, {L"js8call", L"enabled"}, {L"js8call", L"ip"},
                        {L"js8call", L"port"}, {L"js8call", L"forward"},
                        {L"js8call", L"other_pcs"}}));
    EXPECT_EQ((written[{L"js8call", L"other_pcs"}]), L"1");
    EXPECT_EQ((written[{L"js8call", L"enabled"}]), L"1");
    EXPECT_EQ((written[{L"js8call", L"ip"}]), L"0.0.0.0");
    EXPECT_EQ((written[{L"js8call", L"port"}]), L"2243");

    // And read back the same.
    Settings again;
    loadSettingsFrom(again, readerOf(written));
    EXPECT_EQ(again.js8callEnabled, true);
    EXPECT_EQ(again.js8callIp, L"0.0.0.0");
    EXPECT_EQ(again.js8callPort, 2243);
    EXPECT_TRUE(again.js8callOtherPcs);
    EXPECT_FALSE(again.wsjtxOtherPcs);
}

}  // namespace
