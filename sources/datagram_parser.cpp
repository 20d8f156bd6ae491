#include "sources/datagram_parser.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kNone = std::string::npos;

inline unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

std::string lowerAsciiCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
    return out;
}

// White space as the C library's isspace sees it in the "C" locale.
inline bool isSpaceC(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether bytes[at...] begins with lowerName, ASCII letters compared without case.
bool matchesAt(const std::string& bytes, size_t at, std::string_view lowerName) {
    if (at > bytes.size() || lowerName.size() > bytes.size() - at) return false;
    for (size_t i = 0; i < lowerName.size(); ++i) {
        if (lowerAscii(static_cast<unsigned char>(bytes[at + i])) !=
            static_cast<unsigned char>(lowerName[i]))
            return false;
    }
    return true;
}

// One element looked up by scanTags. The name must already be in lower case.
struct TagLookup {
    std::string_view name;
    bool wantValue = true;
    bool present = false;  // an opening tag "<name..." occurs
    bool closed = false;   // its closing tag was found after the opening tag's ">"
    size_t valueBegin = 0;
    size_t valueEnd = 0;
};

constexpr size_t kMaxLookups = 16;
using LookupMask = uint16_t;

template <typename Mask>
inline unsigned lowestBitIndex(Mask mask) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(mask));
#else
    unsigned i = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++i;
    }
    return i;
#endif
}

// Where the "<" characters of 64 bytes are, as bits: all of them, and those that can open
// a tag (not followed by "/"). Reads only bytes of the datagram.
struct MarkupBits {
    uint64_t lt = 0;
    uint64_t opening = 0;
};

MarkupBits markupBitsAt(const char* data, size_t size, size_t base) {
    const size_t avail = size - base < 64 ? size - base : 64;
    const char* block = data + base;
    char tail[64];
    if (avail < 64) {
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, block, avail);
        block = tail;
    }
    uint64_t lt = 0;
    uint64_t slash = 0;
#if defined(__SSE2__)
    const __m128i ltChars = _mm_set1_epi8('<');
    const __m128i slashChars = _mm_set1_epi8('/');
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        lt |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ltChars))))
              << (16 * part);
        slash |= static_cast<uint64_t>(
                     static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, slashChars))))
                 << (16 * part);
    }
#else
    for (int k = 0; k < 64; ++k) {
        lt |= static_cast<uint64_t>(block[k] == '<') << k;
        slash |= static_cast<uint64_t>(block[k] == '/') << k;
    }
#endif
    MarkupBits bits;
    bits.lt = lt;
    bits.opening = lt & ~(slash >> 1);
    if (avail == 64 && base + 64 < size && data[base + 64] == '/') bits.opening &= ~(uint64_t{1} << 63);
    return bits;
}

// Which lookups a tag could belong to, judged by the first two characters of its name: most
// tags in a datagram are ruled out by two table reads without comparing any name.
struct NameFilter {
    LookupMask first[256] = {};
    LookupMask second[256] = {};
    LookupMask shortNames = 0;  // names of one character: any second character will do
    LookupMask emptyNames = 0;  // the empty name matches every "<"
    bool opensAtSlash = false;  // some name can match right behind the "<" of a closing tag

    NameFilter(const TagLookup* tags, size_t count) {
        if (count > kMaxLookups) count = kMaxLookups;
        for (size_t i = 0; i < count; ++i) {
            const LookupMask bit = static_cast<LookupMask>(1u << i);
            const std::string_view name = tags[i].name;
            if (name.empty()) {
                emptyNames |= bit;
                continue;
            }
            addChar(first, static_cast<unsigned char>(name[0]), bit);
            if (name.size() == 1) {
                shortNames |= bit;
                for (LookupMask& m : second) m |= bit;
            } else {
                addChar(second, static_cast<unsigned char>(name[1]), bit);
            }
        }
        opensAtSlash = emptyNames != 0 || first[static_cast<unsigned char>('/')] != 0;
    }

    static void addChar(LookupMask* table, unsigned char c, LookupMask bit) {
        table[c] |= bit;
        if (c >= 'a' && c <= 'z') table[c - ('a' - 'A')] |= bit;
    }

    // Lookups whose name may start at bytes[at...].
    LookupMask startingAt(const char* data, size_t size, size_t at) const {
        LookupMask mask = emptyNames;
        if (at < size) {
            const LookupMask next =
                at + 1 < size ? second[static_cast<unsigned char>(data[at + 1])] : shortNames;
            mask |= first[static_cast<unsigned char>(data[at])] & next;
        }
        return mask;
    }
};

// Finds every requested element in one walk over the datagram's "<" characters, giving the
// same answer as lower-casing the whole text and searching it once per element: the first
// "<name" opens, the next ">" after it ends the opening tag, and the first "</name>" at or
// after that ends the value. A radio datagram asks for fourteen elements, so one walk
// replaces fourteen lower-cased copies and searches of up to 64 KB.
// The filter must have been built from the same names.
void scanTags(const std::string& bytes, TagLookup* tags, size_t count, const NameFilter& filter) {
    if (count > kMaxLookups) count = kMaxLookups;
    const char* data = bytes.data();
    const size_t size = bytes.size();
    LookupMask unopened = count == 0 ? 0 : static_cast<LookupMask>((LookupMask{1} << count) - 1);
    LookupMask pending = 0;  // opened, value wanted, closing tag not seen yet

    // The next ">" at or after a position; openings come in ascending order, so one cached
    // answer serves every opening before it and the text is searched for ">" only once.
    size_t gtFrom = 0;
    size_t gtAt = kNone;
    bool gtKnown = false;
    auto nextGt = [&](size_t from) {
        if (!gtKnown || from < gtFrom || (gtAt != kNone && gtAt < from)) {
            const void* hit = std::memchr(data + from, '>', size - from);
            gtAt = hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : kNone;
            gtFrom = from;
            gtKnown = true;
        }
        return gtAt;
    };

    auto visit = [&](size_t lt) {
        const size_t after = lt + 1;
        if (pending != 0 && after < size && data[after] == '/') {
            for (LookupMask closers = pending & filter.startingAt(data, size, after + 1); closers != 0;
                 closers &= closers - 1) {
                const unsigned i = lowestBitIndex(closers);
                const size_t end = after + 1 + tags[i].name.size();
                if (lt >= tags[i].valueBegin && end < size && data[end] == '>' &&
                    matchesAt(bytes, after + 1, tags[i].name)) {
                    tags[i].valueEnd = lt;
                    tags[i].closed = true;
                    pending &= ~(LookupMask{1} << i);
                }
            }
        }
        for (LookupMask openers = unopened & filter.startingAt(data, size, after); openers != 0;
             openers &= openers - 1) {
            const unsigned i = lowestBitIndex(openers);
            if (!matchesAt(bytes, after, tags[i].name)) continue;
            const LookupMask bit = LookupMask{1} << i;
            unopened &= ~bit;
            tags[i].present = true;
            if (!tags[i].wantValue) continue;
            const size_t gt = nextGt(lt);
            if (gt == kNone) continue;
            tags[i].valueBegin = gt + 1;
            pending |= bit;
        }
    };

    // Closing tags only matter while some value waits for one, or when a name may itself
    // start with "/"; otherwise only the "<" that can open a tag are visited.
    auto candidates = [&](const MarkupBits& bits) {
        return pending != 0 || filter.opensAtSlash ? bits.lt : bits.opening;
    };
    for (size_t base = 0; base < size && (unopened | pending) != 0; base += 64) {
        const MarkupBits bits = markupBitsAt(data, size, base);
        uint64_t next = candidates(bits);
        while (next != 0) {
            const unsigned bit = lowestBitIndex(next);
            // Most tags belong to no lookup and nothing waits for a closing tag: skip them
            // without the full visit.
            if (pending == 0 && (unopened & filter.startingAt(data, size, base + bit + 1)) == 0) {
                next &= next - 1;
                continue;
            }
            const bool wasPending = pending != 0;
            visit(base + bit);
            if (wasPending == (pending != 0)) {
                next &= next - 1;
            } else {
                const uint64_t through = bit == 63 ? ~uint64_t{0} : (uint64_t{2} << bit) - 1;
                next = candidates(bits) & ~through;
            }
        }
    }
}

std::string valueOf(const std::string& bytes, const TagLookup& tag) {
    if (!tag.present || !tag.closed) return std::string();
    return bytes.substr(tag.valueBegin, tag.valueEnd - tag.valueBegin);
}

// Leading decimal integer: white space skipped, optional sign, digits up to the first
// non-digit, saturating at the 64-bit limits; 0 when there are no digits. digitsEnd, when
// given, receives the position just behind the last digit.
int64_t parseLeadingInteger(const std::string& text, size_t* digitsEnd = nullptr) {
    size_t i = 0;
    while (i < text.size() && isSpaceC(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const uint64_t limit = negative ? uint64_t{1} << 63
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (digitsEnd) *digitsEnd = i;
    if (!negative) return static_cast<int64_t>(magnitude);
    if (magnitude == limit) return std::numeric_limits<int64_t>::min();
    return -static_cast<int64_t>(magnitude);
}

std::wstring opStatusFromIsRunning(const std::string& value) {
    std::string squeezed;
    for (char c : value) {
        if (!isSpaceC(c)) squeezed.push_back(static_cast<char>(lowerAscii(static_cast<unsigned char>(c))));
    }
    if (squeezed == "true" || squeezed == "1") return L"Is calling";
    if (squeezed == "false" || squeezed == "0") return L"Is searching";
    return std::wstring();
}

// Most elements of a radio datagram are absent or empty; they need no conversion call.
std::wstring toWideOrEmpty(const std::string& bytes, Utf8ToWideFn toWide) {
    return bytes.empty() ? std::wstring() : toWide(bytes);
}

enum RadioTag {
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
    kRadioTagCount
};

void parseRadioDatagram(StatusState& state, const std::string& bytes, Utf8ToWideFn toWide) {
    TagLookup tags[kRadioTagCount];
    tags[kFreq].name = "freq";
    tags[kMode].name = "mode";
    tags[kMyCall].name = "mycall";
    tags[kOpCall].name = "opcall";
    tags[kRadioName].name = "radioname";
    tags[kMyLocator].name = "mylocator";
    tags[kLocator].name = "locator";
    tags[kMyLocation].name = "mylocation";
    tags[kLocation].name = "location";
    tags[kApp].name = "app";
    tags[kIsRunning].name = "isrunning";
    tags[kCall].name = "call";
    tags[kContestName].name = "contestname";
    tags[kRadioNr].name = "radionr";
    // The names never change, so neither does their filter.
    static const NameFilter filter(tags, kRadioTagCount);
    scanTags(bytes, tags, kRadioTagCount, filter);

    // A frequency whose hertz value would not fit in 64 bits is as unusable as a missing one,
    // and so is one with anything but blanks behind its digits: "14.074" read up to the point
    // would post 140 Hz as the radio's frequency.
    const std::string freqText = valueOf(bytes, tags[kFreq]);
    size_t digitsEnd = 0;
    const int64_t freq = parseLeadingInteger(freqText, &digitsEnd);
    if (freq <= 0 || freq > std::numeric_limits<int64_t>::max() / 10) return;
    for (size_t i = digitsEnd; i < freqText.size(); ++i) {
        if (!isSpaceC(freqText[i])) return;
    }
    const int64_t hertz = freq * 10;

    StationStatus record;
    char megahertz[48];
    std::snprintf(megahertz, sizeof megahertz, "%.3f", static_cast<double>(hertz) / 1e6);
    record.freq = toWide(megahertz);
    record.band = bandFromFrequency(hertz);
    record.mode = toWideOrEmpty(valueOf(bytes, tags[kMode]), toWide);
    record.mycall = toWideOrEmpty(valueOf(bytes, tags[kMyCall]), toWide);
    record.opcall = toWideOrEmpty(valueOf(bytes, tags[kOpCall]), toWide);
    record.radio = toWideOrEmpty(valueOf(bytes, tags[kRadioName]), toWide);

    std::string locator = valueOf(bytes, tags[kMyLocator]);
    if (locator.empty()) locator = valueOf(bytes, tags[kLocator]);
    std::string location = valueOf(bytes, tags[kMyLocation]);
    if (location.empty()) location = valueOf(bytes, tags[kLocation]);
    record.locator = toWideOrEmpty(locator, toWide);
    record.location = toWideOrEmpty(location, toWide);

    // Brindle sends its locator but no app element; N1MM sends neither.
    const std::string app = valueOf(bytes, tags[kApp]);
    if (!app.empty()) {
        record.app = toWide(app);
    } else {
        record.app = (!locator.empty() || !location.empty()) ? L"Brindle" : L"N1MM";
    }

    record.op_status = opStatusFromIsRunning(valueOf(bytes, tags[kIsRunning]));
    record.call = toWideOrEmpty(valueOf(bytes, tags[kCall]), toWide);
    record.contestname = toWideOrEmpty(valueOf(bytes, tags[kContestName]), toWide);
    const bool hasContestName = tags[kContestName].present;

    int64_t radioNumber = parseLeadingInteger(valueOf(bytes, tags[kRadioNr]));
    if (radioNumber > std::numeric_limits<int32_t>::max()) radioNumber = std::numeric_limits<int32_t>::max();
    if (radioNumber < 1) radioNumber = 1;

    applyRadioUpdate(state, static_cast<int32_t>(radioNumber), record, hasContestName);
}

void parseContactDatagram(StatusState& state, const std::string& bytes, Utf8ToWideFn toWide) {
    TagLookup tags[3];
    tags[0].name = "call";
    tags[1].name = "contestname";
    tags[2].name = "mycall";
    static const NameFilter filter(tags, 3);
    scanTags(bytes, tags, 3, filter);
    const std::string ownCall = valueOf(bytes, tags[2]);
    applyContactUpdate(state, toWideOrEmpty(valueOf(bytes, tags[0]), toWide),
                       toWideOrEmpty(valueOf(bytes, tags[1]), toWide), toWideOrEmpty(ownCall, toWide));
}

}  // namespace

std::string rootElementName(const std::string& bytes) {
    size_t lt = bytes.find('<');
    while (lt != kNone && lt + 1 < bytes.size() && (bytes[lt + 1] == '?' || bytes[lt + 1] == '!')) {
        // Declarations and comments are stepped over one "<" at a time, not as a whole.
        lt = bytes.find('<', lt + 1);
    }
    if (lt == kNone) return std::string();
    std::string name;
    for (size_t i = lt + 1; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>') break;
        name.push_back(static_cast<char>(lowerAscii(static_cast<unsigned char>(c))));
    }
    return name;
}

std::string extractTagValue(const std::string& bytes, const std::string& name) {
    const std::string lowerName = lowerAsciiCopy(name);
    TagLookup tag;
    tag.name = lowerName;
    scanTags(bytes, &tag, 1, NameFilter(&tag, 1));
    return valueOf(bytes, tag);
}

bool hasTag(const std::string& bytes, const std::string& name) {
    const std::string lowerName = lowerAsciiCopy(name);
    TagLookup tag;
    tag.name = lowerName;
    tag.wantValue = false;
    scanTags(bytes, &tag, 1, NameFilter(&tag, 1));
    return tag.present;
}

void parseDatagram(StatusState& state, const std::string& bytes, Utf8ToWideFn toWide) {
    const std::string root = rootElementName(bytes);
    if (root.compare(0, 5, "radio") == 0) {
        parseRadioDatagram(state, bytes, toWide);
    } else if (root.compare(0, 13, "contactdelete") == 0) {
        // A logger sends this when the operator deletes a contact: that call was not worked.
        return;
    } else if (root.compare(0, 7, "contact") == 0) {
        parseContactDatagram(state, bytes, toWide);
    }
}
