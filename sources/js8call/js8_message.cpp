/*
 * Maps one datagram to a message struct: readJson fills the scratch scalars in one pass, then the
 * helpers convert each by its kind. A param of the wrong kind becomes a default rather than a
 * failure, so the JSON itself and the type member decide the result.
 */
#include "sources/js8call/js8_message.h"

#include "base/number_text.h"
#include "base/text_convert.h"
#include "sources/js8call/json_reader.h"
#include "status/field_limit.h"

namespace {

struct TypeName {
    const char* text;
    Js8Type type;
};

constexpr TypeName kTypeNames[] = {
    {"STATION.STATUS", Js8Type::kStationStatus},
    {"RIG.FREQ", Js8Type::kRigFreq},
    {"LOG.QSO", Js8Type::kLogQso},
    {"PING", Js8Type::kPing},
};

Js8Type typeOf(const std::string& text) {
    for (const TypeName& row : kTypeNames) {
        if (text == row.text) return row.type;
    }
    return Js8Type::kOther;
}

Js8Number numberOf(const JsonScalar& scalar) {
    Js8Number number;
    if (scalar.kind != JsonKind::kNumber) return number;
    // With an exponent the leading digits mislead: 1.4e7 would read as 1, not 14000000.
    if (scalar.text.find_first_of("eE") != std::string::npos) return number;
    number.has = true;
    number.value = readLeadingInteger(scalar.text);
    return number;
}

void textOf(const JsonScalar& scalar, std::wstring& out) {
    // Cleared first so that a reused message does not keep text from the previous datagram.
    out.clear();
    if (scalar.kind == JsonKind::kString) utf8ToWideInto(scalar.text, out, kFieldUnitLimit);
}

}  // namespace

bool readJs8Message(std::string_view datagram, Js8Message& message) {
    JsonScalar type, dial, freq, offset, band, call, name, version;
    const JsonWanted wanted[] = {
        {nullptr, "type", &type},        {"params", "DIAL", &dial},
        {"params", "FREQ", &freq},       {"params", "OFFSET", &offset},
        {"params", "BAND", &band},       {"params", "CALL", &call},
        {"params", "NAME", &name},       {"params", "VERSION", &version},
    };
    if (!readJson(datagram, wanted, sizeof wanted / sizeof wanted[0])) return false;
    // Up to here message is untouched, so after false it still holds what the caller had in it.
    if (type.kind != JsonKind::kString) return false;
    message.type = typeOf(type.text);
    message.dial = numberOf(dial);
    message.freq = numberOf(freq);
    message.offset = numberOf(offset);
    textOf(band, message.band);
    textOf(call, message.call);
    textOf(name, message.name);
    textOf(version, message.version);
    return true;
}
