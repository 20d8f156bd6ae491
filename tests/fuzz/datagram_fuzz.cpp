// Arbitrary bytes as a logger datagram: the parse must never fault, and its one-walk element
// lookup must agree with the plain rule of lower-casing the text and searching it per element.
#include "sources/logger/datagram_parser.h"
#include "tests/support/status_steps.h"
#include "tests/support/tag_values.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "status/field_limit.h"
#include "tests/support/reference_lookup.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// strtoll reads the same leading integer the parser does and saturates the same way.
long long leadingInteger(const std::string& text) {
    const std::string terminated = text.c_str();
    return std::strtoll(terminated.c_str(), nullptr, 10);
}

// What a field keeps of a value: the whole text decoded, then cut between characters.
std::wstring kept(const std::string& value) {
    std::wstring text = utf8ToWide(value);
    cutToFieldLimit(text);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string lower = lowerAll(bytes);

    static const char* const kNames[] = {"freq", "Mode", "call", "mycall", "contestname", "radionr", "", "<"};
    for (const char* name : kNames) {
        check(extractTagValue(bytes, name) == literalExtract(lower, bytes, name));
        check(hasTag(bytes, name) == (lower.find(std::string("<") + lowerAll(name)) != std::string::npos));
    }

    // The receiver's path, with scratch storage kept from every earlier input: nothing of an
    // earlier datagram may show in this one's result.
    static DatagramScratch scratch;
    StatusStore state;
    state.clock = [] { return int64_t{0}; };
    const bool stored = applyDatagram(state, bytes, scratch);
    const StatusCopy snap = copyStatus(state);
    check(stored == (snap.changeCount == 1));
    const std::string root = rootElementName(bytes);
    check(root == lowerAll(root));

    if (root.compare(0, 5, "radio") == 0) {
        const std::string freqText = literalExtract(lower, bytes, "freq");
        const long long freq = leadingInteger(freqText);
        // Only blanks may follow the digits.
        const char* const kBlanks = " \t\n\v\f\r";
        size_t end = freqText.find_first_not_of(kBlanks);
        if (end != std::string::npos && (freqText[end] == '+' || freqText[end] == '-')) ++end;
        while (end < freqText.size() && freqText[end] >= '0' && freqText[end] <= '9') ++end;
        const bool blankTail = end >= freqText.size() || freqText.find_first_not_of(kBlanks, end) == std::string::npos;
        const bool usable = freq > 0 && freq <= std::numeric_limits<int64_t>::max() / 10 && blankTail;
        check(snap.changeCount == (usable ? 1u : 0u));
        if (!usable) return 0;
        check(snap.record.mode == kept(literalExtract(lower, bytes, "mode")));
        check(snap.record.mycall == kept(literalExtract(lower, bytes, "mycall")));
        check(snap.record.opcall == kept(literalExtract(lower, bytes, "opcall")));
        check(snap.record.radio == kept(literalExtract(lower, bytes, "radioname")));
        check(snap.record.call == kept(literalExtract(lower, bytes, "call")));
        check(snap.record.contestname == kept(literalExtract(lower, bytes, "contestname")));
        std::string locator = literalExtract(lower, bytes, "mylocator");
        if (locator.empty()) locator = literalExtract(lower, bytes, "locator");
        check(snap.record.locator == kept(locator));
        std::string location = literalExtract(lower, bytes, "mylocation");
        if (location.empty()) location = literalExtract(lower, bytes, "location");
        check(snap.record.location == kept(location));
        long long number = leadingInteger(literalExtract(lower, bytes, "radionr"));
        if (number > std::numeric_limits<int32_t>::max()) number = std::numeric_limits<int32_t>::max();
        if (number < 1) number = 1;
        check(heardRadioNumbers(state) == std::vector<int32_t>{static_cast<int32_t>(number)});
    } else if (root.compare(0, 13, "contactdelete") == 0) {
        check(snap.changeCount == 0);
    } else if (root.compare(0, 7, "contact") == 0) {
        check(snap.changeCount == 1);
        check(snap.record.call == kept(literalExtract(lower, bytes, "call")));
        check(snap.record.contestname == kept(literalExtract(lower, bytes, "contestname")));
        check(snap.record.mycall == kept(literalExtract(lower, bytes, "mycall")));
        check(snap.record.app == L"N1MM");
    } else {
        check(snap.changeCount == 0);
    }
    return 0;
}
