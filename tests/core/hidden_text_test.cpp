#include "system/hidden_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keys with what a URL must encode ('+', '/', '=', a space) and a character beyond ASCII.
const std::string kKey = "Ab+c/d=e f9Gh~Xy7";
const std::string kAccentedKey = "k\xC3\xA9y-\xC3\xA9t\xC3\xA9-Z4q8W2";

std::string percent(unsigned char c, bool lower) {
    char text[4];
    std::snprintf(text, sizeof text, lower ? "%%%02x" : "%%%02X", c);
    return text;
}

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// Each way a key is written on its way somewhere.
std::string asTyped(const std::string& s) { return s; }
std::string percentUpper(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += unreserved(c) ? std::string(1, c) : percent(c, false);
    return out;
}
std::string percentLower(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += unreserved(c) ? std::string(1, c) : percent(c, true);
    return out;
}
std::string percentEveryByte(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += percent(c, false);
    return out;
}
// As some encoders do: '/' and what is beyond ASCII left as they are.
std::string percentSome(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += c == '+' || c == '=' || c == ' ' ? percent(c, true) : std::string(1, c);
    return out;
}
std::string formEncoded(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        out += c == ' ' ? std::string("+") : unreserved(c) ? std::string(1, c) : percent(c, false);
    }
    return out;
}
std::string utf16(const std::string& s, bool bigEndian) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned code = static_cast<unsigned char>(s[i]);
        if (code >= 0xC0) code = (code & 0x1F) << 6 | (static_cast<unsigned char>(s[++i]) & 0x3F);
        const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}
std::string utf16Le(const std::string& s) { return utf16(s, false); }
std::string utf16Be(const std::string& s) { return utf16(s, true); }

// A run of count characters of the key from its character first (UTF-8).
std::string characters(const std::string& key, size_t first, size_t count) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < key.size(); ++i) {
        if ((static_cast<unsigned char>(key[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(key.size());
    return key.substr(starts[first], starts[first + count] - starts[first]);
}

TEST(HiddenText, EveryRunOfEightInEveryFormIsHiddenAndSevenAreNot) {
    const struct {
        const char* form;
        std::string (*encode)(const std::string&);
    } forms[] = {
        {"as typed", asTyped},
        {"percent-encoded, upper-case hex", percentUpper},
        {"percent-encoded, lower-case hex", percentLower},
        {"every byte percent-encoded", percentEveryByte},
        {"only some characters percent-encoded", percentSome},
        {"form-encoded", formEncoded},
        {"UTF-16 little-endian", utf16Le},
        {"UTF-16 big-endian", utf16Be},
    };
    const std::vector<std::string> keys = {kKey, kAccentedKey};
    for (const auto& form : forms) {
        for (const std::string& key : keys) {
            // From the start, across '+', '/', '=' and the space, and to the end of the key.
            for (size_t first : {0, 1, 4, 5}) {
                for (const char* before : {"x", "<>"}) {  // at an odd and at an even byte
                    const std::string where = std::string(form.form) + ", from " +
                                              std::to_string(first) + " after " + before;
                    const std::string eight = form.encode(characters(key, first, 8));
                    EXPECT_EQ(hideSecretRuns(before + eight + "!", keys),
                              std::string(before) + "[hidden]!")
                        << where;
                    // Seven characters of a key beyond ASCII may be eight bytes or more, which
                    // are hidden too; seven of an ASCII key are not.
                    if (key != kKey) continue;
                    const std::string seven = before + form.encode(characters(key, first, 7)) + "!";
                    EXPECT_EQ(hideSecretRuns(seven, keys), seven) << where;
                }
            }
            const std::string whole = "key=" + form.encode(key) + "&x=1";
            EXPECT_EQ(hideSecretRuns(whole, keys), "key=[hidden]&x=1") << form.form;
        }
    }
}

TEST(HiddenText, KeysThatHoldEncodingCharactersThemselvesAreHiddenAsTyped) {
    const std::string key = "ab%41cd+ef%zz";
    const std::vector<std::string> keys = {key};
    EXPECT_EQ(hideSecretRuns("k " + key + " .", keys), "k [hidden] .");
    EXPECT_EQ(hideSecretRuns("k " + percentUpper(key) + " .", keys), "k [hidden] .");
    EXPECT_EQ(hideSecretRuns("k " + formEncoded(key) + " .", keys), "k [hidden] .");
    // Short keys are hidden whole in every form; keys of three characters are not looked for.
    EXPECT_EQ(hideSecretRuns("a b%2Bc/ d", {"b+c/"}), "a [hidden] d");
    EXPECT_EQ(hideSecretRuns("a " + utf16Le("xy=z") + " d", {"xy=z"}), "a [hidden] d");
    EXPECT_EQ(hideSecretRuns("key abc here", {"abc"}), "key abc here");
    EXPECT_EQ(hideSecretRuns("anything", {"", "abc"}), "anything");
    // Text like none of them stays as it is, encoded or not.
    EXPECT_EQ(hideSecretRuns("50%+ of 100%2B", {kKey}), "50%+ of 100%2B");
}

TEST(HiddenText, QueryStringsOfUrlsReadAsTheirLength) {
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"a dashboard URL", "https://wp.example.org/board?key=Ab%2Bc&id=7",
         "https://wp.example.org/board?\xE2\x80\xA6 (15 characters)"},
        {"in a sentence", "post to HTTP://h:8080/x?a=1#top failed",
         "post to HTTP://h:8080/x?\xE2\x80\xA6 (7 characters) failed"},
        {"two of them", "http://a/?k=1 and ws://b/c?d=22",
         "http://a/?\xE2\x80\xA6 (3 characters) and ws://b/c?\xE2\x80\xA6 (4 characters)"},
        {"ends at a quote", "\"https://h/?k=v\" ok", "\"https://h/?\xE2\x80\xA6 (3 characters)\" ok"},
        {"characters, not bytes", "https://h/?q=\xC3\xA9", "https://h/?\xE2\x80\xA6 (3 characters)"},
        {"no query", "https://wp.example.org/board", "https://wp.example.org/board"},
        {"an empty query", "https://h/x? next", "https://h/x? next"},
        {"a question that is no URL", "why? see https://h/x", "why? see https://h/x"},
        {"no scheme", "://h/x?k=1", "://h/x?k=1"},
        {"a query that only starts like a hidden one", "https://h/b?\xE2\x80\xA6&id=x",
         "https://h/b?\xE2\x80\xA6 (6 characters)"},
        {"a URL inside a URL's query", "https://h/?u=https://k/?v=1 x",
         "https://h/?\xE2\x80\xA6 (16 characters) x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hideUrlQueries(c.text), c.shown) << c.what;
        // The log's lines pass again through the report: a query hidden once stays as it is.
        EXPECT_EQ(hideUrlQueries(c.shown), c.shown) << c.what;
    }
}

}  // namespace
