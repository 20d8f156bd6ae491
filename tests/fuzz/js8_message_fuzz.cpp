// Arbitrary bytes as a JS8Call datagram: the bounded JSON reader, then what the message would
// change. Also, the bytes written as a JSON string inside a well-formed message must come back
// as the same text, and a message nested one level too deep must not be read.
#include "base/text_convert.h"
#include "sources/js8call/js8_message.h"
#include "sources/js8call/js8_update.h"
#include "sources/js8call/json_reader.h"
#include "status/field_limit.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string asJsonString(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

bool isStationType(Js8Type type) {
    return type == Js8Type::kStationStatus || type == Js8Type::kRigFreq || type == Js8Type::kLogQso;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    Js8Message message;
    const bool read = readJs8Message(bytes, message);
    if (size > kJsonMostBytes) check(!read);
    if (read) {
        for (const std::wstring* text : {&message.band, &message.call, &message.name, &message.version}) {
            check(text->size() <= kFieldUnitLimit);
        }
        const Js8Update update = js8UpdateFor(message);
        StationRecord record;
        applyJs8Update(update, record);
        for (const auto field : kStatusTextFields) check((record.*field).size() <= kFieldUnitLimit);
        if (!isStationType(message.type)) check(!update.changesStation());
        if (update.freq) check(message.dial.has && message.dial.value > 0);
        // The same bytes read again give the same message.
        Js8Message again;
        check(readJs8Message(bytes, again));
        check(again.type == message.type && again.dial.has == message.dial.has &&
              again.dial.value == message.dial.value && again.call == message.call &&
              again.band == message.band && again.name == message.name && again.version == message.version);
    }

    // The bytes as the call of a logged contact.
    const std::string wrapped = R"({"type":"LOG.QSO","params":{"EXTRA":{},"CALL":)" + asJsonString(bytes) + "}}";
    Js8Message logged;
    const bool loggedRead = readJs8Message(wrapped, logged);
    check(loggedRead == (wrapped.size() <= kJsonMostBytes));
    if (loggedRead) {
        std::wstring expected;
        utf8ToWideInto(bytes, expected, kFieldUnitLimit);
        check(logged.type == Js8Type::kLogQso && logged.call == expected);
    }

    // A message whose params hold objects nested as deep as the first byte says: read while the
    // whole stays within kJsonMostDepth levels, never beyond.
    const int depth = size > 0 ? data[0] % 12 : 0;  // levels inside params
    std::string deep = R"({"type":"RIG.FREQ","params":{"DIAL":7078000,"x":)";
    for (int i = 0; i < depth; ++i) deep += "[";
    deep += "0";
    for (int i = 0; i < depth; ++i) deep += "]";
    deep += "}}";
    Js8Message nested;
    check(readJs8Message(deep, nested) == (2 + depth <= kJsonMostDepth));
    return 0;
}
