/*
 * Feeds texts to readJson and compares what it stored for four wanted members, one at the root and
 * three inside params. Each row of the table goes through readOf, which turns the scalars into
 * short strings that carry both kind and text, so one string comparison checks both. Small
 * builders make the texts that sit exactly on the depth and size bounds or one step past them. A
 * second test reads twice into the same scalar, because the table starts with fresh ones and
 * cannot show what an earlier read leaves behind.
 */
#include "sources/js8call/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the reader made of one text: whether it read, and the wanted members as kind:text.
struct Read {
    bool ok = false;
    std::string type, dial, band, extra;
};

// The prefix keeps equal texts of different kinds apart: the number 7078000 shows as n:7078000,
// the string as s:7078000.
std::string shown(const JsonScalar& s) {
    switch (s.kind) {
        case JsonKind::kMissing: return "-";
        case JsonKind::kString: return "s:" + s.text;
        case JsonKind::kNumber: return "n:" + s.text;
        // The text is appended although the rows expect a bare o:, so a reader that stored text
        // for an object, array or literal would fail them.
        case JsonKind::kOther: return "o:" + s.text;
    }
    // Reached only by a kind outside the four above; no row expects it, so such a kind fails the
    // comparison.
    return "?";
}

Read readOf(const std::string& text) {
    JsonScalar type, dial, band, extra;
    // A null first field asks for a member of the root object, "params" for a member of the root's
    // object of that name. The entries point at the locals above, which readJson fills.
    const JsonWanted wanted[] = {{nullptr, "type", &type},
                                 {"params", "DIAL", &dial},
                                 {"params", "BAND", &band},
                                 {"params", "EXTRA", &extra}};
    Read r;
    // The 4 is the number of entries in wanted and has to change with them.
    r.ok = readJson(text, wanted, 4);
    // The scalars are shown after a failed read too, which is how the failing rows check that
    // nothing was stored.
    r.type = shown(type);
    r.dial = shown(dial);
    r.band = shown(band);
    r.extra = shown(extra);
    return r;
}

// n containers: {"a":{"a":...{"a":1}...}}, the root counted.
std::string nested(int n, const std::string& inner = "1") {
    std::string text;
    // One opening per level, closed again below: nested(2) gives {"a":{"a":1}}. Set inside params,
    // nested(7) reaches level nine, as the root and params count as well.
    for (int i = 0; i < n; ++i) text += "{\"a\":";
    text += inner;
    for (int i = 0; i < n; ++i) text += "}";
    return text;
}

std::string nestedArrays(int n) {
    std::string text = "{\"a\":";
    // Starts at 1 because the root object is the first level: nestedArrays(3) gives {"a":[[1]]}.
    for (int i = 1; i < n; ++i) text += "[";
    text += "1";
    for (int i = 1; i < n; ++i) text += "]";
    return text + "}";
}

// A datagram of exactly size bytes, well formed: the padding is one string member.
std::string sized(size_t size) {
    const std::string head = R"({"type":"PING","pad":")";
    const std::string tail = "\"}";
    // The head takes 22 bytes and the tail 2, so size must be at least 24; a smaller one would
    // wrap the unsigned subtraction. sized(30) pads with six letters.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

struct Case {
    const char* label;
    // A std::string rather than a literal, since some rows hold a nul and pass their length
    // explicitly.
    std::string text;
    Read expected;
};

// Numbers are expected as written, not converted: -0.5e+3 stays that text. With params given
// twice, both objects count, so DIAL comes from the first and BAND from the second. A lone
// surrogate becomes U+FFFD and the character after it survives. The "A" in that row is a separate
// literal because it would otherwise be read as a further hex digit of \xBD.
const Case kCases[] = {
    // What JS8Call sends (the datagrams of its UDP API as recorded from the real program).
    {"station status",
     R"({"params":{"DIAL":7078000,"FREQ":7079500,"OFFSET":1500,"SELECTED":"","SPEED":1,"_ID":"1"},"type":"STATION.STATUS","value":""})",
     {true, "s:STATION.STATUS", "n:7078000", "-", "-"}},
    {"rig freq",
     R"({"params":{"BAND":"40m","DIAL":7078000,"FREQ":7079500,"OFFSET":1500,"_ID":-1},"type":"RIG.FREQ","value":""})",
     {true, "s:RIG.FREQ", "n:7078000", "s:40m", "-"}},
    {"an object param is other", R"({"type":"LOG.QSO","params":{"EXTRA":{}}})",
     {true, "s:LOG.QSO", "-", "-", "o:"}},
    {"white space everywhere and a line end",
     " \r\n{ \"type\" :\t\"PING\" , \"params\" : { \"DIAL\" : -0.5e+3 } }\n",
     {true, "s:PING", "n:-0.5e+3", "-", "-"}},
    {"members of other objects are not taken", R"({"value":{"DIAL":1},"params":{"x":{"DIAL":2}}})",
     {true, "-", "-", "-", "-"}},
    {"a root member is not a param", R"({"DIAL":1,"type":"T"})", {true, "s:T", "-", "-", "-"}},
    {"last of a name twice", R"({"type":"A","type":"B","params":{"DIAL":1},"params":{"BAND":"x"}})",
     {true, "s:B", "n:1", "s:x", "-"}},
    {"escapes decoded", R"({"type":"a\"\\\/\b\f\n\r\t\u0041\u00fc\u20ac\ud83d\ude00"})",
     {true, "s:a\"\\/\b\f\n\r\tA\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "-", "-", "-"}},
    {"lone surrogates replaced", R"({"type":"\ud83dx\ude00\ud83d\u0041"})",
     {true, "s:\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD" "A", "-", "-", "-"}},
    {"raw utf-8 kept as it is", "{\"type\":\"\xC3\xBC\xFF\"}", {true, "s:\xC3\xBC\xFF", "-", "-", "-"}},
    {"wrong types", R"({"type":7,"params":{"DIAL":"7078000","BAND":40,"EXTRA":null}})",
     {true, "n:7", "s:7078000", "n:40", "o:"}},
    {"literals", R"({"type":true,"params":{"DIAL":false,"BAND":null,"EXTRA":[1,"2",{}]}})",
     {true, "o:", "o:", "o:", "o:"}},
    {"params not an object", R"({"type":"T","params":[{"DIAL":1}]})", {true, "s:T", "-", "-", "-"}},
    {"empty object", "{}", {true, "-", "-", "-", "-"}},
    {"eight levels", nested(8), {true, "-", "-", "-", "-"}},
    {"eight levels of arrays", nestedArrays(8), {true, "-", "-", "-", "-"}},
    {"exactly 16 KiB", sized(kJsonMostBytes), {true, "s:PING", "-", "-", "-"}},
    // Nothing is taken from what is no JSON object within the bounds.
    {"nine levels", nested(9), {false, "-", "-", "-", "-"}},
    {"nine levels of arrays", nestedArrays(9), {false, "-", "-", "-", "-"}},
    {"deep inside params", R"({"type":"T","params":{"DIAL":1,"x":)" + nested(7) + "}}",
     {false, "-", "-", "-", "-"}},
    {"one byte over 16 KiB", sized(kJsonMostBytes + 1), {false, "-", "-", "-", "-"}},
    {"empty", "", {false, "-", "-", "-", "-"}},
    {"blanks only", " \n", {false, "-", "-", "-", "-"}},
    {"an array", R"([{"type":"T"}])", {false, "-", "-", "-", "-"}},
    {"a string", R"("type")", {false, "-", "-", "-", "-"}},
    {"cut inside a string", R"({"type":"STATION.STA)", {false, "-", "-", "-", "-"}},
    {"cut after a member", R"({"type":"T","params":{"DIAL":7078000})", {false, "-", "-", "-", "-"}},
    {"cut inside a number", R"({"params":{"DIAL":70)", {false, "-", "-", "-", "-"}},
    {"cut inside an escape", R"({"type":"\u00)", {false, "-", "-", "-", "-"}},
    {"trailing text", R"({"type":"T"}x)", {false, "-", "-", "-", "-"}},
    {"two objects", R"({"type":"T"}{})", {false, "-", "-", "-", "-"}},
    {"trailing comma", R"({"type":"T",})", {false, "-", "-", "-", "-"}},
    {"missing comma", R"({"type":"T" "params":{}})", {false, "-", "-", "-", "-"}},
    {"single quotes", R"({'type':'T'})", {false, "-", "-", "-", "-"}},
    {"bare name", R"({type:"T"})", {false, "-", "-", "-", "-"}},
    {"unknown escape", R"({"type":"\x41"})", {false, "-", "-", "-", "-"}},
    {"bad hex", R"({"type":"\u00G1"})", {false, "-", "-", "-", "-"}},
    {"control character in a string", "{\"type\":\"a\tb\"}", {false, "-", "-", "-", "-"}},
    {"nul in a string", std::string("{\"type\":\"a\0b\"}", 14), {false, "-", "-", "-", "-"}},
    {"leading zero", R"({"params":{"DIAL":07078000}})", {false, "-", "-", "-", "-"}},
    {"plus sign", R"({"params":{"DIAL":+1}})", {false, "-", "-", "-", "-"}},
    {"dot without digits", R"({"params":{"DIAL":1.}})", {false, "-", "-", "-", "-"}},
    {"exponent without digits", R"({"params":{"DIAL":1e}})", {false, "-", "-", "-", "-"}},
    {"not a number", R"({"params":{"DIAL":NaN}})", {false, "-", "-", "-", "-"}},
    {"misspelt literal", R"({"type":tru})", {false, "-", "-", "-", "-"}},
    {"nul after the object", std::string("{}\0", 3), {false, "-", "-", "-", "-"}},
};

TEST(JsonReader, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Read r = readOf(c.text);
        // Each member is compared on its own, so a failure names the one that differs and the
        // others are still checked.
        EXPECT_EQ(r.ok, c.expected.ok);
        EXPECT_EQ(r.type, c.expected.type);
        EXPECT_EQ(r.dial, c.expected.dial);
        EXPECT_EQ(r.band, c.expected.band);
        EXPECT_EQ(r.extra, c.expected.extra);
    }
}

// A text that fails leaves nothing behind of an earlier read, nor of its own first members.
TEST(JsonReader, AFailedReadLeavesEveryWantedMemberMissing) {
    JsonScalar type;
    const JsonWanted wanted[] = {{nullptr, "type", &type}};
    // Fills the scalar first. An ASSERT, because without a stored value the check after the second
    // read would prove nothing.
    ASSERT_TRUE(readJson(R"({"type":"PING"})", wanted, 1));
    EXPECT_EQ(type.kind, JsonKind::kString);
    // The type member is complete before the text breaks off after the comma, so a value already
    // taken has to be dropped again.
    EXPECT_FALSE(readJson(R"({"type":"RIG.FREQ",)", wanted, 1));
    EXPECT_EQ(type.kind, JsonKind::kMissing);
    EXPECT_EQ(type.text, "");
}

}  // namespace
