#include "sources/logger/datagram_parser.h"
#include "tests/support/status_steps.h"
#include "tests/support/tag_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "tests/support/datagram_fixtures.h"
#include "tests/support/reference_lookup.h"

namespace {

struct Station {
    StatusStore state;
    int notifications = 0;
    Station() {
        state.clock = [] { return int64_t{5'000'000'000'000}; };
        state.onChanged = [this] { ++notifications; };
    }
    void parse(const std::string& bytes) { parseDatagram(state, bytes); }
    StatusCopy snap() { return copyStatus(state); }
    std::vector<int32_t> radioNumbers() { return heardRadioNumbers(state); }
};

TEST(DatagramParser, RootElementName) {
    struct Case {
        std::string bytes;
        std::string root;
    };
    const std::vector<Case> cases = {
        {"<RadioInfo><Freq>1</Freq></RadioInfo>", "radioinfo"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<contactinfo>", "contactinfo"},
        {"<!-- sent by the logger --><RadioInfo>", "radioinfo"},
        {"<?xml version=\"1.0\"?><!-- x --><CONTACTREPLACE>", "contactreplace"},
        {"<!-- old <Contactdelete> --><RadioInfo>", "contactdelete"},
        {"  \r\n<Radio\tnr=\"1\">", "radio"},
        {"<Radio\nInfo>", "radio"},
        {"<RADIO/>", "radio"},
        {"<RadioInfo", "radioinfo"},
        {"<>", ""},
        {"<", ""},
        {"<?xml version=\"1.0\"?>", ""},
        {"<!---->", ""},
        {"no markup at all", ""},
        {"", ""},
        {kN1mmRadioInfo, "radioinfo"},
        {kN1mmContactInfo, "contactinfo"},
    };
    for (const Case& c : cases) EXPECT_EQ(rootElementName(c.bytes), c.root) << c.bytes;
}

struct TagCase {
    std::string bytes;
    std::string name;
    std::string value;
    bool present;
};

const std::vector<TagCase>& tagCases() {
    static const std::vector<TagCase> cases = {
        {"<r><call>DL1ABC</call></r>", "call", "DL1ABC", true},
        {"<r><Call>DL1ABC</CALL></r>", "CALL", "DL1ABC", true},
        {"<r><mycall>QX7KB</mycall></r>", "call", "", false},
        {"<r><MyCall>QX7KB</MyCall><Call>K1ABC</Call></r>", "call", "K1ABC", true},
        {"<r><MyCall>QX7KB</MyCall><Call>K1ABC</Call></r>", "mycall", "QX7KB", true},
        // Prefix match: the first opening tag that starts with the name wins.
        {"<r><callsign>DL1ABC</callsign><call>X</call></r>", "call", "DL1ABC</callsign><call>X", true},
        {"<r><callsign>DL1ABC</callsign></r>", "call", "", true},
        {"<FREQ>1407400</FREQ>", "freq", "1407400", true},
        {"<Freq>1407400</Freq>", "FrEq", "1407400", true},
        {"<call>A&amp;B &lt;x&gt;</call>", "call", "A&amp;B &lt;x&gt;", true},
        {"<mode type=\"digital\">FT8</mode>", "mode", "FT8", true},
        {"<mode> CW \r\n</mode>", "mode", " CW \r\n", true},
        {"<app><b>x</b></app>", "app", "<b>x</b>", true},
        {"<contestname></contestname>", "contestname", "", true},
        {"<mode>CW", "mode", "", true},
        {"<mode", "mode", "", true},
        {"<mode>CW</mode >", "mode", "", true},
        {"</mode><mode>CW</mode>", "mode", "CW", true},
        // A self-closing tag is not empty: its value runs to the next closing tag, if any.
        {"<call/><x>1</x><call>K1</call>", "call", "<x>1</x><call>K1", true},
        {"<r><call/><mode>CW</mode></r>", "call", "", true},
        // The opening tag ends at the next ">", wherever that is.
        {"<freq<mode>CW</mode>1</freq>", "freq", "CW</mode>1", true},
        {"<freq<mode>CW</mode>1</freq>", "mode", "CW", true},
        {"<radioname>\xC3\x84\xFF</radioname>", "radioname", "\xC3\x84\xFF", true},
        {"<r>contestname</r>", "contestname", "", false},
        // Names that can match right behind the "<" of a closing tag.
        {"</x>v<a>1</>", "", "v<a>1", true},
        {"<a></x>1<//x>", "/x", "1", true},
        {"plain text", "call", "", false},
        {"", "call", "", false},
        {kN1mmContactInfo, "call", "W1AW", true},
        {kN1mmContactInfo, "mode", "CW", true},
        {kN1mmContactInfo, "isrunning", "", false},
        {kN1mmRadioInfo, "radionr", "2", true},
        {kN1mmRadioInfo, "freq", "2120000", true},
        {kN1mmRadioInfo, "functionkeycaption", "", true},
    };
    return cases;
}

TEST(DatagramParser, ExtractTagValueAndHasTag) {
    for (const TagCase& c : tagCases()) {
        EXPECT_EQ(extractTagValue(c.bytes, c.name), c.value) << c.name << " in " << c.bytes;
        EXPECT_EQ(hasTag(c.bytes, c.name), c.present) << c.name << " in " << c.bytes;
    }
}

// Every name a radio or contact datagram asks for, looked up in texts where they overlap,
// nest, lack their ">" or closing tag; parseDatagram finds them all in one walk.
const std::vector<std::string>& trickyDatagrams() {
    static const std::vector<std::string> texts = {
        kN1mmRadioInfo,
        kN1mmRadioInfoBare,
        kN1mmContactInfo,
        "<RadioInfo><freq<mode>CW</mode>1407400</freq><radionr>2</radioname></radionr>",
        "<RadioInfo><Call/><Mode/><Freq>1407400</Freq><Mode>CW</Mode></Call>",
        "<RadioInfo><Mode>CW</Mode></Freq><Freq>1407400</freq></Mode>",
        "<RadioInfo><mylocation><location>Here</location></mylocation><freq>7030",
        "<RadioInfo><opcall>A</OPCALL><opcall>B</opcall><app", "<Radio><<<call>>K1</call>>",
        "<Radio></></call></call><call></call>", "<radio><freq>1</freq><freq>2</freq>",
        "<RadioInfo><isrunning>1</isrunninG><contestname>X</contestname",
        "<radio>/<</<//<freq>5</<freq></freq></", "<radio><freq>14</freq//><freq/></freq><",
        "<radio><a/><b>/</b><freq>7</freq><mode>/CW/</mode></radio>/",
    };
    return texts;
}

const char* const kLookedUpNames[] = {"freq",     "mode",       "mycall",   "opcall",
                                      "radioname", "mylocator", "locator",  "mylocation",
                                      "location", "app",        "isrunning", "call",
                                      "contestname", "radionr", "",         "<"};

// The lookups read the text in blocks of 64 bytes; leading blanks move every tag across the
// block edges.
std::vector<std::string> shiftedCopies(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        for (size_t shift = 0; shift <= 140; ++shift) out.push_back(std::string(shift, ' ') + text);
    }
    return out;
}

TEST(DatagramParser, LookupsAgreeWithLiteralRules) {
    std::vector<std::string> texts = trickyDatagrams();
    for (const TagCase& c : tagCases()) texts.push_back(c.bytes);
    for (const std::string& text : shiftedCopies(texts)) {
        for (const char* name : kLookedUpNames) {
            EXPECT_EQ(extractTagValue(text, name), literalExtract(text, name)) << name << " in " << text;
            EXPECT_EQ(hasTag(text, name), literalHasTag(text, name)) << name << " in " << text;
        }
    }
}

TEST(DatagramParser, RadioFieldsAgreeWithSingleLookups) {
    for (const std::string& text : shiftedCopies(trickyDatagrams())) {
        Station s;
        s.parse(text);
        const StatusCopy snap = s.snap();
        if (snap.changeCount == 0) continue;
        if (rootElementName(text).rfind("radio", 0) != 0) continue;
        EXPECT_EQ(snap.record.mode, utf8ToWide(literalExtract(text, "mode"))) << text;
        EXPECT_EQ(snap.record.mycall, utf8ToWide(literalExtract(text, "mycall"))) << text;
        EXPECT_EQ(snap.record.opcall, utf8ToWide(literalExtract(text, "opcall"))) << text;
        EXPECT_EQ(snap.record.radio, utf8ToWide(literalExtract(text, "radioname"))) << text;
        EXPECT_EQ(snap.record.call, utf8ToWide(literalExtract(text, "call"))) << text;
        EXPECT_EQ(snap.record.contestname, utf8ToWide(literalExtract(text, "contestname"))) << text;
    }
}

TEST(DatagramParser, N1mmRadioInfo) {
    Station s;
    s.parse(kN1mmRadioInfo);
    StatusCopy snap = s.snap();
    EXPECT_EQ(snap.changeCount, 1u);
    EXPECT_EQ(s.notifications, 1);
    StationRecord expected;
    expected.freq = L"21.200";
    expected.band = L"15m";
    expected.mode = L"CW";
    expected.opcall = L"K1ABC";
    expected.radio = L"IC-7610";
    expected.op_status = L"Is calling";
    expected.app = L"N1MM";
    EXPECT_EQ(snap.record, expected);
    EXPECT_EQ(s.radioNumbers(), std::vector<int32_t>{2});

    s.parse(kN1mmRadioInfoBare);
    snap = s.snap();
    EXPECT_EQ(snap.changeCount, 2u);
    EXPECT_EQ(s.radioNumbers(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(snap.record.freq, L"14.200");
    EXPECT_EQ(snap.record.band, L"20m");
    EXPECT_EQ(snap.record.mode, L"USB");
    EXPECT_EQ(snap.record.opcall, L"QX7KB");
    EXPECT_EQ(snap.record.radio, L"K3");
    EXPECT_EQ(snap.record.op_status, L"Is searching");
    EXPECT_EQ(snap.record.app, L"N1MM");
    EXPECT_EQ(snap.record.radios, 2);
    EXPECT_EQ(snap.record.freq2, L"21.200");
    EXPECT_EQ(snap.record.radio2, L"IC-7610");
    EXPECT_EQ(snap.record.op_status2, L"Is calling");
}

// Each case is one radio datagram on a fresh status; it is expected to apply.
struct RadioCase {
    std::string bytes;
    std::wstring freq, band, mode, opStatus, app, locator, location, radioName, call;
    int32_t radioNumber;
};

TEST(DatagramParser, RadioDatagramFields) {
    const std::string base = "<Freq>1407400</Freq><Mode>USB</Mode>";
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const std::vector<RadioCase> cases = {
        {"<RaDiOInfo><Freq>1407400</Freq><Mode>USB</Mode><IsRunning>False</IsRunning>"
         "<RadioNr>1</RadioNr></RaDiOInfo>",
         L"14.074", L"20m", L"USB", L"Is searching", L"N1MM", L"", L"", L"", L"", 1},
        {"<?xml version=\"1.0\"?><!-- radio 1 --><radio>" + base + "</radio>",
         L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"", L"", 1},
        // Letter case of element names and the root does not matter.
        {"<RADIOINFO><FREQ>703000</FREQ><MODE>CW</MODE><RADIONAME>K3</RADIONAME></RADIOINFO>",
         L"7.030", L"40m", L"CW", L"", L"N1MM", L"", L"", L"K3", L"", 1},
        // Frequency text: sign, leading and trailing white space, large values.
        {radio("<Freq>+1407400</Freq>"), L"14.074", L"20m", L"", L"", L"N1MM", L"", L"", L"", L"", 1},
        {radio("<Freq> \t\r\n1407400</Freq>"), L"14.074", L"20m", L"", L"", L"N1MM", L"", L"", L"", L"", 1},
        {radio("<Freq>1407400 \t\r\n</Freq>"), L"14.074", L"20m", L"", L"", L"N1MM", L"", L"", L"", L"", 1},
        {radio("<Freq>1000000000</Freq>"), L"10000.000", L"3cm", L"", L"", L"N1MM", L"", L"", L"", L"", 1},
        {radio("<Freq>922337203685477580</Freq>"), L"9223372036854.775", L"Unknown", L"", L"", L"N1MM",
         L"", L"", L"", L"", 1},
        // Op status: white space removed, letter case ignored, only four values known.
        {radio(base + "<IsRunning> TRUE </IsRunning>"), L"14.074", L"20m", L"USB", L"Is calling",
         L"N1MM", L"", L"", L"", L"", 1},
        {radio(base + "<IsRunning>1</IsRunning>"), L"14.074", L"20m", L"USB", L"Is calling", L"N1MM",
         L"", L"", L"", L"", 1},
        {radio(base + "<IsRunning>t r\tu\ne</IsRunning>"), L"14.074", L"20m", L"USB", L"Is calling",
         L"N1MM", L"", L"", L"", L"", 1},
        {radio(base + "<IsRunning>0</IsRunning>"), L"14.074", L"20m", L"USB", L"Is searching", L"N1MM",
         L"", L"", L"", L"", 1},
        {radio(base + "<IsRunning>\tfalse\r\n</IsRunning>"), L"14.074", L"20m", L"USB", L"Is searching",
         L"N1MM", L"", L"", L"", L"", 1},
        {radio(base + "<IsRunning>yes</IsRunning>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"",
         L"", L"", 1},
        {radio(base + "<IsRunning>01</IsRunning>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"",
         L"", L"", 1},
        {radio(base + "<IsRunning></IsRunning>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"",
         L"", 1},
        // Locator and location: the "my" element wins unless empty; either one means Brindle.
        {radio(base + "<Locator>JO62QM</Locator>"), L"14.074", L"20m", L"USB", L"", L"Brindle",
         L"JO62QM", L"", L"", L"", 1},
        {radio(base + "<Location>Berlin</Location>"), L"14.074", L"20m", L"USB", L"", L"Brindle", L"",
         L"Berlin", L"", L"", 1},
        {radio(base + "<Locator>JO62QM</Locator><MyLocator>JO62PL</MyLocator>"
                      "<MyLocation>Potsdam</MyLocation><Location>Berlin</Location>"),
         L"14.074", L"20m", L"USB", L"", L"Brindle", L"JO62PL", L"Potsdam", L"", L"", 1},
        {radio(base + "<MyLocator></MyLocator><Locator>JO62QM</Locator>"
                      "<MyLocation></MyLocation><Location>Berlin</Location>"),
         L"14.074", L"20m", L"USB", L"", L"Brindle", L"JO62QM", L"Berlin", L"", L"", 1},
        {radio(base + "<MyLocator></MyLocator><Locator></Locator>"), L"14.074", L"20m", L"USB", L"",
         L"N1MM", L"", L"", L"", L"", 1},
        {radio(base + "<app>Tallow</app><Locator>JO62QM</Locator>"), L"14.074", L"20m", L"USB", L"",
         L"Tallow", L"JO62QM", L"", L"", L"", 1},
        {radio(base + "<app></app>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"", L"", 1},
        // Radio numbers.
        {radio(base + "<RadioNr>2</RadioNr>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"",
         L"", 2},
        {radio(base + "<RadioNr> +7x</RadioNr>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"",
         L"", 7},
        {radio(base + "<RadioNr>0</RadioNr>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"",
         L"", 1},
        {radio(base + "<RadioNr>-3</RadioNr>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"",
         L"", 1},
        {radio(base + "<RadioNr>two</RadioNr>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"",
         L"", 1},
        {radio(base + "<RadioNr></RadioNr>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"", L"", L"", 1},
        {radio(base + "<RadioNr>4294967298</RadioNr>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"", L"",
         L"", L"", kMax},
        {radio(base + "<RadioNr>99999999999999999999999</RadioNr>"), L"14.074", L"20m", L"USB", L"",
         L"N1MM", L"", L"", L"", L"", kMax},
        {radio(base + "<RadioNr>-99999999999999999999999</RadioNr>"), L"14.074", L"20m", L"USB", L"",
         L"N1MM", L"", L"", L"", L"", 1},
        // Values verbatim: entities stay, and tags are matched by prefix only after "<".
        {radio(base + "<RadioName>K3 &amp; KPA500</RadioName><call>DL1ABC</call>"), L"14.074", L"20m",
         L"USB", L"", L"N1MM", L"", L"", L"K3 &amp; KPA500", L"DL1ABC", 1},
        {radio(base + "<mycall>QX7KB</mycall><callsign>DL1ABC</callsign>"), L"14.074", L"20m", L"USB",
         L"", L"N1MM", L"", L"", L"", L"", 1},
        // Self-closing and unclosed elements.
        {radio(base + "<Call/><RadioName>K3</RadioName>"), L"14.074", L"20m", L"USB", L"", L"N1MM", L"",
         L"", L"K3", L"", 1},
        {radio("<Mode/><Freq>1407400</Freq><Mode>CW</Mode>"), L"14.074", L"20m", L"<Freq>1407400</Freq><Mode>CW",
         L"", L"N1MM", L"", L"", L"", L"", 1},
        {"<RadioInfo><Freq>1407400</Freq><Mode>CW", L"14.074", L"20m", L"", L"", L"N1MM", L"", L"", L"",
         L"", 1},
        // A "<" inside a leading comment can name the root.
        {"<!-- <RadioInfo> --><spot><Freq>1407400</Freq></spot>", L"14.074", L"20m", L"", L"", L"N1MM",
         L"", L"", L"", L"", 1},
    };
    for (const RadioCase& c : cases) {
        Station s;
        s.parse(c.bytes);
        const StatusCopy snap = s.snap();
        ASSERT_EQ(snap.changeCount, 1u) << c.bytes;
        EXPECT_EQ(snap.record.freq, c.freq) << c.bytes;
        EXPECT_EQ(snap.record.band, c.band) << c.bytes;
        EXPECT_EQ(snap.record.mode, c.mode) << c.bytes;
        EXPECT_EQ(snap.record.op_status, c.opStatus) << c.bytes;
        EXPECT_EQ(snap.record.app, c.app) << c.bytes;
        EXPECT_EQ(snap.record.locator, c.locator) << c.bytes;
        EXPECT_EQ(snap.record.location, c.location) << c.bytes;
        EXPECT_EQ(snap.record.radio, c.radioName) << c.bytes;
        EXPECT_EQ(snap.record.call, c.call) << c.bytes;
        EXPECT_EQ(snap.record.mycall, c.bytes.find("<mycall>QX7KB") != std::string::npos ? L"QX7KB" : L"")
            << c.bytes;
        EXPECT_EQ(snap.record.radios, 1) << c.bytes;
        EXPECT_TRUE(snap.record.freq2.empty() && snap.record.band2.empty() && snap.record.mode2.empty() &&
                    snap.record.radio2.empty() && snap.record.op_status2.empty())
            << c.bytes;
        EXPECT_EQ(s.radioNumbers(), std::vector<int32_t>{c.radioNumber}) << c.bytes;
    }
}

TEST(DatagramParser, DatagramsThatChangeNothing) {
    const std::vector<std::string> cases = {
        radio("<Mode>USB</Mode>"),
        radio("<Freq></Freq><Mode>USB</Mode>"),
        radio("<Freq>0</Freq>"),
        radio("<Freq>-1407400</Freq>"),
        radio("<Freq>abc</Freq>"),
        radio("<Freq>  </Freq>"),
        radio("<Freq>+-5</Freq>"),
        // Anything but blanks behind the digits: a decimal point would be read as 140 Hz.
        radio("<Freq>14.074</Freq>"),
        radio("<Freq>1407400 Hz</Freq>"),
        radio("<Freq>1407400.0</Freq>"),
        radio("<Freq>1407400"),
        radio("<Freq/>"),
        radio("<Freq/><Freq>1407400</Freq>"),
        radio("<Freq>922337203685477581</Freq>"),
        radio("<Freq>9223372036854775807</Freq>"),
        radio("<Freq>99999999999999999999999</Freq>"),
        radio("<Freq>-99999999999999999999999</Freq>"),
        "<spotinfo><Freq>1407400</Freq></spotinfo>",
        "<AppInfo><Freq>1407400</Freq><call>DL1ABC</call></AppInfo>",
        "<radi><Freq>1407400</Freq></radi>",
        "<conta><call>DL1ABC</call></conta>",
        "<?xml version=\"1.0\"?><!-- radio --> <Freq>1407400</Freq>",
        "RadioInfo Freq 1407400",
        "",
    };
    for (const std::string& bytes : cases) {
        Station s;
        s.parse(bytes);
        const StatusCopy snap = s.snap();
        EXPECT_EQ(snap.changeCount, 0u) << bytes;
        EXPECT_EQ(snap.record, StationRecord()) << bytes;
        EXPECT_EQ(s.notifications, 0) << bytes;
        EXPECT_TRUE(heardRadioNumbers(s.state).empty()) << bytes;
    }
}

TEST(DatagramParser, RadioCallAndContestNameCarryOver) {
    Station s;
    s.parse(radio("<Freq>1407400</Freq><call>DL1ABC</call><contestname>CQ WW DX</contestname>"));
    EXPECT_EQ(s.snap().record.call, L"DL1ABC");
    EXPECT_EQ(s.snap().record.contestname, L"CQ WW DX");

    s.parse(radio("<Freq>1407400</Freq><call></call>"));
    EXPECT_EQ(s.snap().record.call, L"DL1ABC");
    EXPECT_EQ(s.snap().record.contestname, L"CQ WW DX");

    s.parse(radio("<Freq>1407400</Freq><contestname></contestname>"));
    EXPECT_EQ(s.snap().record.contestname, L"");

    s.parse(radio("<Freq>1407400</Freq><call>K1ABC</call><ContestName>ARRL DX</ContestName>"));
    s.parse(radio("<Freq>1407400</Freq><ContestName/>"));
    EXPECT_EQ(s.snap().record.call, L"K1ABC");
    EXPECT_EQ(s.snap().record.contestname, L"") << "a self-closing contest name still counts as present";
    EXPECT_EQ(s.snap().changeCount, 5u);
}

TEST(DatagramParser, N1mmContactInfoOnFreshStatus) {
    const std::string withoutDeclaration = kN1mmContactInfo.substr(kN1mmContactInfo.find("<contactinfo>"));
    for (const std::string& bytes : {kN1mmContactInfo, withoutDeclaration}) {
        Station s;
        s.parse(bytes);
        const StatusCopy snap = s.snap();
        EXPECT_EQ(snap.changeCount, 1u);
        StationRecord expected;
        expected.call = L"W1AW";
        expected.contestname = L"CWOPS";
        expected.mycall = L"W2XYZ";
        expected.app = L"N1MM";
        EXPECT_EQ(snap.record, expected) << bytes;
        EXPECT_TRUE(heardRadioNumbers(s.state).empty());
    }
}

TEST(DatagramParser, ContactDatagrams) {
    struct Case {
        std::string bytes;
        std::wstring call, contestName, myCall;
        bool applies = true;
    };
    const std::vector<Case> cases = {
        {"<contactinfo><call>DL1ABC</call><contestname>CQ WW DX</contestname><mycall>QX7KB</mycall>"
         "</contactinfo>",
         L"DL1ABC", L"CQ WW DX", L"QX7KB"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ContactInfo><Call>DL1ABC</Call></ContactInfo>",
         L"DL1ABC", L"", L"OLD1"},
        {"<contactinfo><call>DL1ABC</call><contestname>CQ WW DX</contestname><mycall></mycall>"
         "</contactinfo>",
         L"DL1ABC", L"CQ WW DX", L"OLD1"},
        {"<contactreplace><app>N1MM</app><contestname>CWOPS</contestname><mycall>W2XYZ</mycall>"
         "<call>W1AW</call></contactreplace>",
         L"W1AW", L"CWOPS", L"W2XYZ"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<contactdelete><app>N1MM</app>"
         "<timestamp>2020-01-17 16:43:38</timestamp><call>W1AW</call><contestnr>73</contestnr>"
         "<StationName>CONTEST-PC</StationName><ID>f9ffac4fcd3e479ca86e137df1338531</ID>"
         "</contactdelete>",
         L"K1ABC", L"OLD", L"OLD1", false},
        {"<ContactDeleteAll><call>W1AW</call></ContactDeleteAll>", L"K1ABC", L"OLD", L"OLD1", false},
        {"<contact><contestname>IARU &amp; HF</contestname></contact>", L"", L"IARU &amp; HF", L"OLD1"},
        {"<contactinfo><callsign>DL1ABC</callsign><mycall>QX7KB</mycall></contactinfo>", L"", L"",
         L"QX7KB"},
    };
    for (const Case& c : cases) {
        Station s;
        s.parse(radio("<Freq>1407400</Freq><mycall>OLD1</mycall><call>K1ABC</call>"
                      "<contestname>OLD</contestname><app>Tallow</app>"));
        s.parse(c.bytes);
        const StatusCopy snap = s.snap();
        EXPECT_EQ(snap.changeCount, c.applies ? 2u : 1u) << c.bytes;
        EXPECT_EQ(snap.record.call, c.call) << c.bytes;
        EXPECT_EQ(snap.record.contestname, c.contestName) << c.bytes;
        EXPECT_EQ(snap.record.mycall, c.myCall) << c.bytes;
        EXPECT_EQ(snap.record.app, L"Tallow") << c.bytes;
        EXPECT_EQ(snap.record.freq, L"14.074") << c.bytes;
        EXPECT_EQ(s.state.lastCall, c.call) << c.bytes;
        EXPECT_EQ(s.state.lastContestName, c.contestName) << c.bytes;
    }
}

// Text beyond ASCII is read as UTF-8, and a byte that starts no character becomes U+FFFD;
// plain ASCII and the frequency come through as they are.
TEST(DatagramParser, TextBeyondAsciiIsReadAsUtf8) {
    StatusStore state;
    state.clock = [] { return int64_t{0}; };
    parseDatagram(state, radio("<Freq>1407400</Freq><RadioName>x\xc3\xa9\xff</RadioName><Mode>FT8</Mode>"));
    const StatusCopy snap = copyStatus(state);
    EXPECT_EQ(snap.record.freq, L"14.074");
    EXPECT_EQ(snap.record.mode, L"FT8");
    EXPECT_EQ(snap.record.radio, L"x\u00e9\uFFFD");
    EXPECT_EQ(snap.record.band, L"20m");
    EXPECT_EQ(snap.record.op_status, L"");
}

// Every text taken from a datagram keeps at most 1,024 UTF-16 units, cut between characters;
// shorter text is kept as it came.
TEST(DatagramParser, EveryTextFieldKeepsAtMost1024Units) {
    struct Field {
        const char* element;
        std::wstring StationRecord::*field;
        bool contact;
    };
    const Field fields[] = {
        {"Mode", &StationRecord::mode, false},        {"MyCall", &StationRecord::mycall, false},
        {"OpCall", &StationRecord::opcall, false},    {"RadioName", &StationRecord::radio, false},
        {"MyLocator", &StationRecord::locator, false}, {"Locator", &StationRecord::locator, false},
        {"MyLocation", &StationRecord::location, false}, {"App", &StationRecord::app, false},
        {"call", &StationRecord::call, false},        {"contestname", &StationRecord::contestname, false},
        {"call", &StationRecord::call, true},         {"contestname", &StationRecord::contestname, true},
        {"mycall", &StationRecord::mycall, true},
    };
    const std::string radioSign = "\xf0\x9f\x93\xbb";  // U+1F4FB, a surrogate pair in UTF-16
    std::string accents;
    for (int i = 0; i < 1024; ++i) accents += "\xc3\xa9";
    struct Value {
        std::string utf8;
        size_t units;  // kept of the value's UTF-16 units, from the start
    };
    const Value values[] = {
        {std::string(1023, 'x'), 1023},
        {std::string(1024, 'x'), 1024},
        {std::string(1025, 'x'), 1024},
        {std::string(30000, 'x'), 1024},
        {std::string(1024, 'x') + "\xc3\xa9", 1024},
        {std::string(1023, 'x') + radioSign + "yz", 1023},
        {std::string(1022, 'x') + radioSign + "yz", 1024},
        {accents, 1024},
        {accents + "x", 1024},
    };
    for (const Field& f : fields) {
        for (const Value& v : values) {
            const std::string element = std::string("<") + f.element + ">" + v.utf8 + "</" + f.element + ">";
            Station s;
            parseDatagram(s.state,
                          f.contact ? "<contactinfo>" + element + "</contactinfo>"
                                    : radio("<Freq>1407400</Freq>" + element));
            const std::wstring expected = utf8ToWide(v.utf8).substr(0, v.units);
            EXPECT_EQ(s.snap().record.*(f.field), expected)
                << f.element << (f.contact ? " of a contact, " : " of a radio, ") << v.utf8.size() << " bytes";
        }
    }
}

// Distinct radio numbers with long names, as a stranger on the network might send them: the
// table keeps the sixteen heard last, each with its name cut.
TEST(DatagramParser, SprayOfNewRadiosKeepsSixteen) {
    Station s;
    DatagramScratch scratch;
    const std::string name(30 * 1024, 'n');
    for (int32_t n = 100; n < 2100; ++n) {
        const std::string bytes = radio("<RadioNr>" + std::to_string(n) + "</RadioNr><Freq>1407400</Freq><RadioName>" +
                                        name + "</RadioName>");
        ASSERT_TRUE(applyDatagram(s.state, bytes, scratch));
    }
    std::vector<int32_t> last;
    for (int32_t n = 2084; n < 2100; ++n) last.push_back(n);
    EXPECT_EQ(s.radioNumbers(), last);
    const StationRecord live = s.snap().record;
    EXPECT_EQ(live.radio, std::wstring(1024, L'n'));
    EXPECT_EQ(live.radio2, std::wstring(1024, L'n'));
    EXPECT_EQ(live.radios, 2);

    s.parse(radio("<RadioNr>1</RadioNr><Freq>1407400</Freq><RadioName>IC-7300</RadioName>"));
    EXPECT_EQ(s.snap().record.radio, L"IC-7300");
    EXPECT_EQ(s.radioNumbers().front(), 1);
    EXPECT_EQ(s.radioNumbers().size(), kMaxRadios);
}

}  // namespace

namespace {

// A receiver applies a burst of datagrams with one scratch and notifies once: every datagram
// is stored in order, none notifies by itself, and no value of one datagram leaks into the next.
TEST(DatagramParser, BatchStoresEveryDatagramWithoutNotifyingAndReusesScratch) {
    Station s;
    DatagramScratch scratch;
    const std::string full = radio(
        "<Freq>1407400</Freq><Mode>USB</Mode><MyCall>QX7KB</MyCall><OpCall>QX7OP</OpCall>"
        "<RadioName>IC-7610</RadioName><MyLocator>JO62</MyLocator><MyLocation>Berlin</MyLocation>"
        "<App>Brindle</App><IsRunning>true</IsRunning><call>DL1ABC</call><contestname>CQ-WW</contestname>");
    const struct {
        std::string bytes;
        bool stored;
    } batch[] = {
        {full, true},
        {"<ContactInfo><call>W1AW</call></ContactInfo>", true},
        {"<Other/>", false},
        {radio("<Freq>703000</Freq>"), true},
    };
    uint64_t count = 0;
    for (const auto& d : batch) {
        EXPECT_EQ(applyDatagram(s.state, d.bytes, scratch), d.stored) << d.bytes;
        if (d.stored) ++count;
        EXPECT_EQ(s.snap().changeCount, count) << d.bytes;
    }
    EXPECT_EQ(s.notifications, 0);

    // The last radio datagram carries only a frequency: everything else is empty again, and
    // the call and contest are the ones the contact datagram set.
    const StationRecord live = s.snap().record;
    EXPECT_EQ(live.freq, L"7.030");
    EXPECT_EQ(live.band, L"40m");
    EXPECT_EQ(live.mode, L"");
    EXPECT_EQ(live.mycall, L"");
    EXPECT_EQ(live.opcall, L"");
    EXPECT_EQ(live.radio, L"");
    EXPECT_EQ(live.locator, L"");
    EXPECT_EQ(live.location, L"");
    EXPECT_EQ(live.app, L"N1MM");
    EXPECT_EQ(live.op_status, L"");
    EXPECT_EQ(live.call, L"W1AW");
    EXPECT_EQ(live.contestname, L"");

    // A single datagram on its own still notifies once.
    s.parse(full);
    EXPECT_EQ(s.notifications, 1);
    EXPECT_EQ(s.snap().record.call, L"DL1ABC");
}

}  // namespace
