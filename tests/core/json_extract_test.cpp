/*
 * Runs extractJsonString over a table of bodies, each with a member name and the text that must
 * come back. One loop feeds the rows through the function, so a new case needs only a new row. A
 * closed string value is returned; a number, literal, object or cut-off text gives an empty result
 * instead.
 */
#include "update/json_extract.h"

#include <gtest/gtest.h>

namespace {

struct ExtractCase {
    const char* label;
    std::string body;
    const char* name;
    // Empty both for a member holding an empty string and for one that cannot be read, so the
    // result alone does not tell the two apart.
    std::string expected;
};

const ExtractCase kExtractCases[] = {
    {"plain", R"({"version":"1.8.0","url":"/downloads/x"})", "version", "1.8.0"},
    {"second member", R"({"version":"1.8.0","url":"/downloads/x"})", "url", "/downloads/x"},
    {"blanks around colon", "{\"version\" \t: \t\"1.9.1\"}", "version", "1.9.1"},
    {"line breaks around colon", "{\r\n  \"version\"\r\n:\r\n\n  \"2.0\"\n}", "version", "2.0"},
    {"escaped quote", R"({"url":"a\"b"})", "url", "a\"b"},
    {"escaped backslash", R"({"url":"a\\b"})", "url", "a\\b"},
    {"backslash n stays a letter", R"({"url":"a\nb"})", "url", "anb"},
    {"unicode escape not decoded", R"({"url":"\u0041"})", "url", "u0041"},
    {"number value", R"({"version":1.9})", "version", ""},
    {"true value", R"({"version":true})", "version", ""},
    {"null value", R"({"version":null})", "version", ""},
    {"object value", R"({"version":{"x":"1.9"}})", "version", ""},
    {"missing member", R"({"url":"/x"})", "version", ""},
    {"name without colon", R"({"version")", "version", ""},
    {"nothing after colon", "{\"version\":  \n", "version", ""},
    {"unterminated string", R"({"version":"1.9.)", "version", ""},
    {"cut off inside the version", R"({"version":"9.9.9)", "version", ""},
    {"backslash at end", "{\"url\":\"ab\\", "url", ""},
    {"escaped quote at end", "{\"url\":\"ab\\\"", "url", ""},
    {"empty string", R"({"url":""})", "url", ""},
    {"empty body", "", "version", ""},
    {"first occurrence wins", R"({"version":"1.1","version":"9.9"})", "version", "1.1"},
    {"utf-8 passes through", "{\"url\":\"/d\xC3\xBC\"}", "url", "/d\xC3\xBC"},
    {"embedded nul byte copied", std::string("{\"url\":\"a\0b\"}", 14), "url",
     std::string("a\0b", 3)},
};

TEST(JsonExtract, Cases) {
    for (const ExtractCase& c : kExtractCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(extractJsonString(c.body, c.name), c.expected);
    }
}

}  // namespace
