#include "sources/logger/datagram_parser.h"

#include <cstdint>
#include <limits>

#include "base/number_text.h"
#include "base/text_convert.h"
#include "status/band_plan.h"
#include "status/field_limit.h"

namespace {

// The elements of a radio datagram, in lower case as the scanner wants them.
enum RadioElement {
    kFreq,
    kMode,
    kMyCall,
    kOpCall,
    kRadioName,
    kMyLocator,
    kLocator,
    kMyLocation,
    kLocation,
    kApp,
    kIsRunning,
    kCall,
    kContestName,
    kRadioNr,
    kRadioElementCount
};
constexpr std::string_view kRadioElements[kRadioElementCount] = {
    "freq",     "mode",       "mycall",   "opcall", "radioname", "mylocator",   "locator",
    "mylocation", "location", "app",      "isrunning", "call",   "contestname", "radionr"};

enum ContactElement { kContactCall, kContactContestName, kContactMyCall, kContactElementCount };
constexpr std::string_view kContactElements[kContactElementCount] = {"call", "contestname", "mycall"};

// Looks up a table of element names in one walk; the names never change, so neither does
// their filter, which the caller keeps.
template <size_t Count>
struct ElementLookup {
    TagLookup tags[Count];

    ElementLookup(const std::string_view (&names)[Count]) {
        for (size_t i = 0; i < Count; ++i) tags[i].name = names[i];
    }
    static TagNameFilter filterFor(const std::string_view (&names)[Count]) {
        return TagNameFilter(ElementLookup(names).tags, Count);
    }
    void scan(std::string_view bytes, const TagNameFilter& filter) { scanTags(bytes, tags, Count, filter); }
};

// Every text taken from a datagram keeps at most kFieldUnitLimit units (field_limit.h), and
// only what is kept is decoded; out's storage is reused from one datagram to the next.
void assignWide(std::wstring& out, std::string_view bytes) { utf8ToWideInto(bytes, out, kFieldUnitLimit); }

inline bool isSpaceC(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "true" or "1" means calling, "false" or "0" searching, in any letter case and with white
// space anywhere; anything else says nothing.
const wchar_t* opStatusFromIsRunning(std::string_view value) {
    char squeezed[6];
    size_t length = 0;
    for (const char c : value) {
        if (isSpaceC(c)) continue;
        if (length == sizeof squeezed) return L"";
        squeezed[length++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    const std::string_view word(squeezed, length);
    if (word == "true" || word == "1") return L"Is calling";
    if (word == "false" || word == "0") return L"Is searching";
    return L"";
}

bool applyRadioDatagram(StatusStore& state, std::string_view bytes,
                        DatagramScratch& scratch) {
    static const TagNameFilter filter = ElementLookup<kRadioElementCount>::filterFor(kRadioElements);
    ElementLookup<kRadioElementCount> found(kRadioElements);
    found.scan(bytes, filter);
    auto value = [&](RadioElement element) { return tagValue(bytes, found.tags[element]); };

    // A frequency whose hertz value would not fit in 64 bits is as unusable as a missing one,
    // and so is one with anything but blanks behind its digits: "14.074" read up to the point
    // would post 140 Hz as the radio's frequency.
    const std::string_view freqText = value(kFreq);
    size_t digitsEnd = 0;
    const int64_t freq = readLeadingInteger(freqText, &digitsEnd);
    if (freq <= 0 || freq > std::numeric_limits<int64_t>::max() / 10) return false;
    for (size_t i = digitsEnd; i < freqText.size(); ++i) {
        if (!isSpaceC(freqText[i])) return false;
    }
    const int64_t hertz = freq * 10;

    StationRecord& record = scratch.record;
    formatMegahertz(hertz, record.freq);
    record.band = bandFromFrequency(hertz);
    assignWide(record.mode, value(kMode));
    assignWide(record.mycall, value(kMyCall));
    assignWide(record.opcall, value(kOpCall));
    assignWide(record.radio, value(kRadioName));

    std::string_view locator = value(kMyLocator);
    if (locator.empty()) locator = value(kLocator);
    std::string_view location = value(kMyLocation);
    if (location.empty()) location = value(kLocation);
    assignWide(record.locator, locator);
    assignWide(record.location, location);

    // Brindle sends its locator but no app element; N1MM sends neither.
    const std::string_view app = value(kApp);
    if (!app.empty()) {
        assignWide(record.app, app);
    } else {
        record.app = (!locator.empty() || !location.empty()) ? L"Brindle" : L"N1MM";
    }

    record.op_status = opStatusFromIsRunning(value(kIsRunning));
    assignWide(record.call, value(kCall));
    assignWide(record.contestname, value(kContestName));
    const bool hasContestName = found.tags[kContestName].present;

    int64_t radioNumber = readLeadingInteger(value(kRadioNr));
    if (radioNumber > std::numeric_limits<int32_t>::max()) radioNumber = std::numeric_limits<int32_t>::max();
    if (radioNumber < 1) radioNumber = 1;

    storeRadioUpdate(state, static_cast<int32_t>(radioNumber), record, hasContestName);
    return true;
}

bool applyContactDatagram(StatusStore& state, std::string_view bytes,
                          DatagramScratch& scratch) {
    static const TagNameFilter filter = ElementLookup<kContactElementCount>::filterFor(kContactElements);
    ElementLookup<kContactElementCount> found(kContactElements);
    found.scan(bytes, filter);
    assignWide(scratch.call, tagValue(bytes, found.tags[kContactCall]));
    assignWide(scratch.contestName, tagValue(bytes, found.tags[kContactContestName]));
    assignWide(scratch.ownCall, tagValue(bytes, found.tags[kContactMyCall]));
    storeContactUpdate(state, scratch.call, scratch.contestName, scratch.ownCall);
    return true;
}

}  // namespace

bool applyDatagram(StatusStore& state, std::string_view bytes,
                   DatagramScratch& scratch) {
    if (rootElementStartsWith(bytes, "radio")) return applyRadioDatagram(state, bytes, scratch);
    // A logger sends this when the operator deletes a contact: that call was not worked.
    if (rootElementStartsWith(bytes, "contactdelete")) return false;
    if (rootElementStartsWith(bytes, "contact")) return applyContactDatagram(state, bytes, scratch);
    return false;
}

