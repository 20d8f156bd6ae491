// A bounded JSON reader for datagrams that anyone on the network may send: it checks the whole
// text against JSON's grammar and keeps only the few scalar members its caller names, of the
// root object or of one object one level down. Nothing it keeps grows with the input beyond the
// datagram's own size. Platform-free.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A text longer than this is not read at all: JS8Call's own datagrams are a few hundred bytes.
constexpr size_t kJsonMostBytes = 16 * 1024;
// Objects and arrays nested deeper than this make the whole text unread; the root object is
// level 1. The reader's recursion is bounded by it, whatever the input.
constexpr int kJsonMostDepth = 8;

enum class JsonKind {
    kMissing,  // no such member
    kString,
    kNumber,
    kOther,  // true, false, null, an object or an array
};

struct JsonScalar {
    JsonKind kind = JsonKind::kMissing;
    // A string's value with its escapes decoded to UTF-8 (a lone surrogate as U+FFFD); a
    // number's text as written, which the grammar has checked.
    std::string text;
};

// One member the caller wants: of the root object when object is null, else of the object that
// is the root's member called object. A member named twice keeps its last value, as most
// readers do.
struct JsonWanted {
    const char* object;
    const char* name;
    JsonScalar* into;
};

// Reads text as one JSON object and fills each wanted member (every one is first reset to
// missing). False, with the wanted members left missing, when the text is longer than
// kJsonMostBytes, nests deeper than kJsonMostDepth, is no object, or breaks the grammar
// anywhere (white space alone may follow the object).
bool readJson(std::string_view text, const JsonWanted* wanted, size_t wantedCount);
