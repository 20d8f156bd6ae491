/*
 * Feeds whole XML-RPC reply bodies to readFlrigReply and checks what comes out: a value, a fault
 * or a malformed reply. Three small builders wrap a payload in the surrounding XML, and tables of
 * cases pair each body with the expected result. A reply's kind is compared before its other
 * fields, since those matter only once the kind is right. The hertz test runs the same reader
 * first and passes its result to flrigHertz, so it covers the two steps together. The request text
 * and the cutting of long text have tests of their own.
 */
#include "sources/rig/flrig/flrig_reply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "status/field_limit.h"

namespace {

using Kind = FlrigReplyKind;
using Type = FlrigValueType;

// The argument must bring its own value element and is inserted as it stands, without escaping.
// That lets the cases below pass wrong tags, attributes and bare ampersands through to the reader.
std::string response(const std::string& value) {
    return "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>" + value +
           "</param></params></methodResponse>\r\n";
}

// The body Python's xmlrpc.server sends for one value, as the test fakes answer.
std::string pythonResponse(const std::string& value) {
    // Unlike response(), this supplies the value element itself, so the caller passes just the
    // typed inner element. The newlines between the tags and the single quotes in the declaration
    // make the reader cope with a second layout of the same reply.
    return "<?xml version='1.0'?>\n<methodResponse>\n<params>\n<param>\n<value>" + value +
           "</value>\n</param>\n</params>\n</methodResponse>\n";
}

// The code is written in decimal with its sign, and the text goes in unescaped, so a caller that
// wants a quote or an ampersand in it has to pass the entity.
std::string fault(int code, const std::string& text) {
    return "<?xml version='1.0'?>\n<methodResponse>\n<fault>\n<value>\n<struct>\n<member>\n<name>faultCode</name>\n"
           "<value><int>" +
           std::to_string(code) +
           "</int></value>\n</member>\n<member>\n<name>faultString</name>\n<value><string>" + text +
           "</string></value>\n</member>\n</struct>\n</value>\n</fault>\n</methodResponse>\n";
}

TEST(FlrigReply, MethodCall) {
    // The request is compared byte for byte, so the CRLF line ends and the empty params element
    // are part of what is fixed here.
    EXPECT_EQ(flrigMethodCall("rig.get_vfo"),
              "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>rig.get_vfo</methodName><params></params>"
              "</methodCall>\r\n");
}

TEST(FlrigReply, Values) {
    // One reply and its expected reading. For fault and malformed rows the type, text and integer
    // columns are just fillers, because the loop stops after the kind for those rows.
    struct Case {
        std::string name;
        std::string body;
        Kind kind;
        Type type;
        // The text after entities and UTF-8 are decoded: the bytes C3 84 become the single
        // character U+00C4. A string keeps its outer spaces, while the i4 case shows a number
        // losing them, from " -5 " to "-5".
        std::wstring text;
        // Filled for the integer types and booleans. A string of digits and a double leave it at
        // 0, even though their text looks like a number. The i8 case, 10368000000, does not fit in
        // 32 bits, hence the 64-bit type.
        int64_t integer;
    };
    // The accepted shapes come first, then a fault, then the refusals. The 19 digits of the "int
    // too long" case would still fit in int64_t, so it is refused for its length and not for
    // overflow. In "cut short" the text before the value is 54 characters, so a cut at 60 leaves
    // "<value" without its closing bracket. The "too long" case puts kFlrigMaxReply characters
    // inside the wrapper, which takes the whole body past that limit.
    const std::vector<Case> cases = {
        {"untyped, as FLRig sends", response("<value>14074000</value>"), Kind::kValue, Type::kString, L"14074000", 0},
        {"string", response("<value><string>USB</string></value>"), Kind::kValue, Type::kString, L"USB", 0},
        {"string keeps its spaces", response("<value><string> IC-7300 </string></value>"), Kind::kValue,
         Type::kString, L" IC-7300 ", 0},
        {"empty string", response("<value><string></string></value>"), Kind::kValue, Type::kString, L"", 0},
        {"empty string tag", response("<value><string/></value>"), Kind::kValue, Type::kString, L"", 0},
        {"empty value", response("<value/>"), Kind::kValue, Type::kString, L"", 0},
        {"untyped empty", response("<value></value>"), Kind::kValue, Type::kString, L"", 0},
        {"int", response("<value><int>14074000</int></value>"), Kind::kValue, Type::kInt, L"14074000", 14074000},
        {"i4", response("<value><i4> -5 </i4></value>"), Kind::kValue, Type::kInt, L"-5", -5},
        {"i8", response("<value><i8>10368000000</i8></value>"), Kind::kValue, Type::kInt, L"10368000000",
         10368000000LL},
        {"double", response("<value><double>14074000.0</double></value>"), Kind::kValue, Type::kDouble,
         L"14074000.0", 0},
        {"double with exponent", response("<value><double>1.4074e7</double></value>"), Kind::kValue, Type::kDouble,
         L"1.4074e7", 0},
        {"boolean", response("<value><boolean>1</boolean></value>"), Kind::kValue, Type::kBoolean, L"1", 1},
        {"entities", response("<value>A&amp;B &lt;x&gt; &quot;&apos; &#65;&#x42;&#x20AC;</value>"), Kind::kValue,
         Type::kString, L"A&B <x> \"' AB\u20AC", 0},
        {"UTF-8", response("<value>\xC3\x84</value>"), Kind::kValue, Type::kString, L"\u00C4", 0},
        {"spaces and comments between tags",
         " <?xml version=\"1.0\"?> <!-- x --> <methodResponse> <params> <param> <!-- y --> <value> <string>FT-991"
         "</string> </value> </param> </params> </methodResponse> ",
         Kind::kValue, Type::kString, L"FT-991", 0},
        {"no declaration", "<methodResponse><params><param><value>LSB</value></param></params></methodResponse>",
         Kind::kValue, Type::kString, L"LSB", 0},
        {"tag with a space before >", response("<value ><string >USB</string ></value >"), Kind::kValue,
         Type::kString, L"USB", 0},
        {"Python string", pythonResponse("<string>a&lt;b&amp;c</string>"), Kind::kValue, Type::kString, L"a<b&c", 0},
        {"Python int", pythonResponse("<int>14074000</int>"), Kind::kValue, Type::kInt, L"14074000", 14074000},
        {"Python double", pythonResponse("<double>14074000.0</double>"), Kind::kValue, Type::kDouble,
         L"14074000.0", 0},
        {"Python boolean", pythonResponse("<boolean>0</boolean>"), Kind::kValue, Type::kBoolean, L"0", 0},
        {"fault", fault(4, "Too many parameters"), Kind::kFault, Type::kString, L"", 0},
        // Wrong shapes and types.
        {"array", response("<value><array><data><value>1</value></data></array></value>"), Kind::kMalformed,
         Type::kString, L"", 0},
        {"struct", response("<value><struct></struct></value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"base64", response("<value><base64>AAA=</base64></value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"int of text", response("<value><int>USB</int></value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"int too long", response("<value><int>1234567890123456789</int></value>"), Kind::kMalformed,
         Type::kString, L"", 0},
        {"double of text", response("<value><double>1.2.3</double></value>"), Kind::kMalformed, Type::kString, L"",
         0},
        {"boolean of 2", response("<value><boolean>2</boolean></value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"two params",
         "<methodResponse><params><param><value>1</value></param><param><value>2</value></param></params>"
         "</methodResponse>",
         Kind::kMalformed, Type::kString, L"", 0},
        {"no params", "<methodResponse><params></params></methodResponse>", Kind::kMalformed, Type::kString, L"", 0},
        {"text before a type", response("<value>x<string>USB</string></value>"), Kind::kMalformed, Type::kString,
         L"", 0},
        {"mismatched close", response("<value><string>USB</int></value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"unknown entity", response("<value>&nbsp;</value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"NUL reference", response("<value>&#0;</value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"surrogate reference", response("<value>&#xD800;</value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"reference past Unicode", response("<value>&#x110000;</value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"bare ampersand", response("<value>A & B</value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"attribute", response("<value type=\"x\">1</value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"methodCall instead", "<methodCall><methodName>x</methodName></methodCall>", Kind::kMalformed,
         Type::kString, L"", 0},
        {"trailing text", response("<value>1</value>") + "x", Kind::kMalformed, Type::kString, L"", 0},
        {"cut short", response("<value>1</value>").substr(0, 60), Kind::kMalformed, Type::kString, L"", 0},
        {"unclosed comment", "<!-- " + response("<value>1</value>"), Kind::kMalformed, Type::kString, L"", 0},
        {"HTML error page", "<html><body>404</body></html>", Kind::kMalformed, Type::kString, L"", 0},
        {"empty", "", Kind::kMalformed, Type::kString, L"", 0},
        {"garbage", "\x01\x02\xFF", Kind::kMalformed, Type::kString, L"", 0},
        {"too long", response("<value>" + std::string(kFlrigMaxReply, 'x') + "</value>"), Kind::kMalformed,
         Type::kString, L"", 0},
    };
    for (const Case& c : cases) {
        const FlrigReply r = readFlrigReply(c.body);
        // A wrong kind ends the test at once, so later rows do not run. The checks below merely
        // record a failure and go on, and the row's name tells which case it was.
        ASSERT_EQ(r.kind, c.kind) << c.name;
        if (c.kind != Kind::kValue) continue;
        EXPECT_EQ(r.type, c.type) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.integer, c.integer) << c.name;
    }
}

TEST(FlrigReply, Faults) {
    // A negative code has to keep its sign, and the entities in the fault text have to be decoded
    // just as in a value.
    const FlrigReply r = readFlrigReply(fault(-32601, "method &quot;rig.get_xcvr&quot; is not supported"));
    ASSERT_EQ(r.kind, Kind::kFault);
    EXPECT_EQ(r.faultCode, -32601);
    EXPECT_EQ(r.faultString, L"method \"rig.get_xcvr\" is not supported");

    // A fault with no members is still a fault and not a malformed reply: the code reads as 0 and
    // the text as empty.
    const FlrigReply bare = readFlrigReply(
        "<methodResponse><fault><value><struct></struct></value></fault></methodResponse>");
    ASSERT_EQ(bare.kind, Kind::kFault);
    EXPECT_EQ(bare.faultCode, 0);
    EXPECT_EQ(bare.faultString, L"");

    std::string many = "<methodResponse><fault><value><struct>";
    // Nine well-formed members, none of them named faultCode or faultString, must make the reply
    // malformed. The test fixes the result for nine and does not show at which count the refusal
    // starts.
    for (int i = 0; i < 9; ++i) many += "<member><name>m</name><value>1</value></member>";
    many += "</struct></value></fault></methodResponse>";
    EXPECT_EQ(readFlrigReply(many).kind, Kind::kMalformed);

    // A faultCode that holds a struct instead of a plain value makes the whole reply malformed. It
    // must not fall back to code 0 as the fault without members does.
    const std::string nested = "<methodResponse><fault><value><struct><member><name>faultCode</name><value><struct>"
                               "</struct></value></member></struct></value></fault></methodResponse>";
    EXPECT_EQ(readFlrigReply(nested).kind, Kind::kMalformed);
}

TEST(FlrigReply, LongTextIsCutAtTheFieldLimit) {
    // Text that is too long for a field is shortened and the reply still counts as a value,
    // whereas a body past kFlrigMaxReply is refused outright. The 3000 letters must stay above
    // kFieldUnitLimit for a cut to happen at all. They are ASCII, so one byte gives one wide
    // character.
    const FlrigReply r = readFlrigReply(response("<value>" + std::string(3000, 'R') + "</value>"));
    ASSERT_EQ(r.kind, Kind::kValue);
    EXPECT_EQ(r.text, std::wstring(kFieldUnitLimit, L'R'));
}

TEST(FlrigReply, Hertz) {
    struct Case {
        std::string body;
        bool ok;
        // Compared just for the rows that succeed, so the 0 in the failing rows is a filler.
        int64_t hertz;
    };
    // A fraction is dropped and not rounded: 14074000.7 gives 14074000. Spaces around a number in
    // a string are accepted, and 0 is a valid result. Some replies that the reader takes as values
    // still fail here, such as a double with an exponent, a boolean and a negative number. The
    // twenty nines are too large for int64_t and must fail rather than wrap around.
    const std::vector<Case> cases = {
        {response("<value>14074000</value>"), true, 14074000},
        {response("<value> 7074000 </value>"), true, 7074000},
        {response("<value><int>3573000</int></value>"), true, 3573000},
        {response("<value><double>14074000.7</double></value>"), true, 14074000},
        {response("<value><i8>10368000000</i8></value>"), true, 10368000000LL},
        {response("<value>0</value>"), true, 0},
        {response("<value></value>"), false, 0},
        {response("<value>USB</value>"), false, 0},
        {response("<value>-14074000</value>"), false, 0},
        {response("<value>14074000Hz</value>"), false, 0},
        {response("<value><double>1.4074e7</double></value>"), false, 0},
        {response("<value><boolean>1</boolean></value>"), false, 0},
        {response("<value>99999999999999999999</value>"), false, 0},
        {fault(1, "no rig"), false, 0},
        {"garbage", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a call that reports success without writing the result is caught.
        int64_t hertz = -1;
        EXPECT_EQ(flrigHertz(readFlrigReply(c.body), hertz), c.ok) << c.body;
        // After a failure the output is left unchecked, so this test gives no promise about what
        // it then holds.
        if (c.ok) {
            EXPECT_EQ(hertz, c.hertz) << c.body;
        }
    }
}

}  // namespace
