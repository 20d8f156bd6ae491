/*
 * Checks the text that is posted for a station and the dashboard address built for an id. The
 * tests climb from the encoding of a single string, through one appended field, to the complete
 * form, whose fields must come in a fixed order. The form tests fill a StationRecord, set its
 * number of radios and compare either the split fields or the whole body. Wide text is turned into
 * UTF-8 before it is percent-encoded, so one character can give several encoded bytes.
 */
#include "posting/form_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_convert.h"

namespace {

// Splits at each ampersand and keeps empty pieces, so a stray separator shows up as an extra
// field. This works because an ampersand inside a value is encoded as %26.
std::vector<std::string> splitFields(const std::string& body) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t amp = body.find('&', start);
        // For the last field amp is npos, and the subtraction gives a very large count that substr
        // limits to the rest of the string.
        fields.push_back(body.substr(start, amp - start));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return fields;
}

// The values differ from one another, so two swapped fields cannot go unnoticed. The number of
// radios is left for the test to set.
StationRecord fullRecord() {
    StationRecord s;
    s.freq = L"14.074";
    s.band = L"20m";
    s.mode = L"FT8";
    s.mycall = L"QX7KB";
    s.opcall = L"QX7OP";
    s.radio = L"IC 7300";
    s.op_status = L"Is calling";
    s.locator = L"JO62";
    s.location = L"Berlin";
    s.app = L"N1MM";
    s.call = L"DL1ABC";
    s.contestname = L"CQ-WW/DX";
    s.freq2 = L"7.040";
    s.band2 = L"40m";
    s.mode2 = L"CW";
    s.radio2 = L"K3";
    s.op_status2 = L"Is searching";
    return s;
}

TEST(FormEncode, Examples) {
    // A space becomes a plus sign, so a real plus has to become %2B or the two could not be told
    // apart after decoding. The é turns into the bytes C3 A9 first and then into %C3%A9.
    const struct {
        std::wstring in;
        std::string out;
    } cases[] = {
        {L"a b&c/\u00e9", "a+b%26c%2F%C3%A9"},
        {L"CQ-WW/DX", "CQ-WW%2FDX"},
        {L"100%", "100%25"},
        {L"14.074", "14.074"},
        {L"AZaz09-._~", "AZaz09-._~"},
        {L"a=b?c#d+e", "a%3Db%3Fc%23d%2Be"},
        {L"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formEncode(wideToUtf8(c.in)), c.out);
    }
}

TEST(FormEncode, ControlAndHighBytesUseUppercaseHex) {
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. The byte FF is not valid UTF-8, which shows that the encoder takes bytes as they come.
    const std::string in("\x00\x0a\x7f\xff", 4);
    EXPECT_EQ(formEncode(in), "%00%0A%7F%FF");
}

TEST(FormEncode, SupplementaryCharacterEncodesEveryUtf8Byte) {
    // The two UTF-16 halves D83D and DCFB stand for the one character U+1F4FB and must be joined
    // before encoding. Encoding them separately would give six bytes instead of these four.
    EXPECT_EQ(formEncode(wideToUtf8(L"\xD83D\xDCFB")),
              "%F0%9F%93%BB");
}

TEST(AppendFormField, SeparatorsAndEmptyValues) {
    // The ampersand goes in front of a field just when the body already holds something. An empty
    // value still writes its name and the equals sign.
    std::string body;
    appendFormField(body, "radio", L"IC 7300");
    EXPECT_EQ(body, "radio=IC+7300");
    appendFormField(body, "call", L"");
    EXPECT_EQ(body, "radio=IC+7300&call=");
    appendFormField(body, "mode", L"CW");
    EXPECT_EQ(body, "radio=IC+7300&call=&mode=CW");
}

TEST(StationForm, OneRadioHasFourteenFieldsInOrder) {
    StationRecord s = fullRecord();
    s.radios = 1;
    // The record also holds data for a second radio, which must not appear while radios is 1. The
    // radio's name is sent twice, as radio and as radio_label. The ampersand in the key must be
    // encoded, or the split would give fifteen fields instead of fourteen.
    const std::vector<std::string> expected = {
        "freq=14.074",        "band=20m",        "mode=FT8",
        "mycall=QX7KB",       "opcall=QX7OP",    "radio=IC+7300",
        "radio_label=IC+7300", "op_status=Is+calling", "locator=JO62",
        "location=Berlin",    "call=DL1ABC",     "contestname=CQ-WW%2FDX",
        "app=N1MM",           "api_key=k%26y",
    };
    EXPECT_EQ(splitFields(buildStationForm(s, L"k&y")), expected);
}

TEST(StationForm, TwoRadiosHaveTwentyOneFieldsInOrder) {
    StationRecord s = fullRecord();
    s.radios = 2;
    // The first thirteen fields are those of the one-radio form. Then come the radio count and six
    // fields for the second radio, and the key stays last: 13 + 1 + 6 + 1 = 21.
    const std::vector<std::string> expected = {
        "freq=14.074",     "band=20m",          "mode=FT8",
        "mycall=QX7KB",    "opcall=QX7OP",      "radio=IC+7300",
        "radio_label=IC+7300", "op_status=Is+calling", "locator=JO62",
        "location=Berlin", "call=DL1ABC",       "contestname=CQ-WW%2FDX",
        "app=N1MM",        "radios=2",          "freq2=7.040",
        "band2=40m",       "mode2=CW",          "radio2=K3",
        "radio2_label=K3", "op_status2=Is+searching", "api_key=KEY",
    };
    EXPECT_EQ(splitFields(buildStationForm(s, L"KEY")), expected);
    // Three or more radios are still posted as two.
    s.radios = 3;
    EXPECT_EQ(splitFields(buildStationForm(s, L"KEY")), expected);
}

TEST(StationForm, EmptyValuesAreKept) {
    StationRecord one;
    EXPECT_EQ(buildStationForm(one, L""),
              "freq=&band=&mode=&mycall=&opcall=&radio=&radio_label=&op_status=&locator="
              "&location=&call=&contestname=&app=&api_key=");
    StationRecord two;
    two.radios = 2;
    EXPECT_EQ(buildStationForm(two, L"k"),
              "freq=&band=&mode=&mycall=&opcall=&radio=&radio_label=&op_status=&locator="
              "&location=&call=&contestname=&app=&radios=2&freq2=&band2=&mode2=&radio2="
              "&radio2_label=&op_status2=&api_key=k");
}

TEST(StationForm, NonAsciiValuesAreUtf8Encoded) {
    StationRecord s;
    s.location = L"M\u00fcnchen \u00e9";
    const std::string body = buildStationForm(s, L"k");
    // The ampersands on both sides of the search text prove that the value is complete, with
    // nothing before or after it.
    EXPECT_NE(body.find("&location=M%C3%BCnchen+%C3%A9&"), std::string::npos) << body;
}

TEST(DashboardUrl, TrailingSeparatorsAndPaths) {
    // Any mix of slashes and backslashes at the end is replaced by exactly one slash, and a base
    // without one gains it.
    const struct {
        std::wstring base;
        std::wstring url;
    } cases[] = {
        {L"https://dash.example/path///", L"https://dash.example/path/?station_update=ID1"},
        {L"https://dash.example/path\\", L"https://dash.example/path/?station_update=ID1"},
        {L"https://dash.example/path/\\/\\", L"https://dash.example/path/?station_update=ID1"},
        {L"https://dash.example", L"https://dash.example/?station_update=ID1"},
        {L"https://dash.example/", L"https://dash.example/?station_update=ID1"},
        {L"http://127.0.0.1:8080/wp/", L"http://127.0.0.1:8080/wp/?station_update=ID1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildDashboardUrl(c.base, L"ID1"), c.url);
    }
}

TEST(DashboardUrl, IdIsEncodedSoItCannotChangeTheQuery) {
    // Left as it is, an ampersand would start a new parameter, and a # would begin the fragment,
    // which a browser does not send to the server.
    const struct {
        std::wstring id;
        std::wstring url;
    } cases[] = {
        {L"a&b=c d", L"https://d.example/?station_update=a%26b%3Dc+d"},
        {L"x?y#z", L"https://d.example/?station_update=x%3Fy%23z"},
        {L"abc-1.2_3~", L"https://d.example/?station_update=abc-1.2_3~"},
        {L"\u00e9/%", L"https://d.example/?station_update=%C3%A9%2F%25"},
        {L"", L"https://d.example/?station_update="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildDashboardUrl(L"https://d.example/", c.id), c.url);
    }
}

}  // namespace
