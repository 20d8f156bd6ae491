#include "sources/logger/tag_scanner.h"

#include <cstring>
#include <string>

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

}  // namespace

// Whether bytes[at...] begins with lowerName, ASCII letters compared without case.
bool matchesAt(std::string_view bytes, size_t at, std::string_view lowerName) {
    if (at > bytes.size() || lowerName.size() > bytes.size() - at) return false;
    for (size_t i = 0; i < lowerName.size(); ++i) {
        if (lowerAscii(static_cast<unsigned char>(bytes[at + i])) !=
            static_cast<unsigned char>(lowerName[i]))
            return false;
    }
    return true;
}

namespace {

// Whether a closing tag "</name>" of lookup i begins at the "<" at lt.
bool closesAt(std::string_view bytes, size_t lt, size_t i, std::string_view lowerName,
              const TagNameFilter& filter) {
    const size_t end = lt + 2 + lowerName.size();
    return end < bytes.size() && bytes[lt + 1] == '/' && bytes[end] == '>' &&
           filter.nameAt(bytes, lt + 2, i, lowerName);
}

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

// Where the "<" and ">" characters of 64 bytes are, as bits, and which "<" can open a tag
// (not followed by "/"). Reads only bytes of the datagram.
struct MarkupBits {
    uint64_t lt = 0;
    uint64_t opening = 0;
    uint64_t gt = 0;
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
    uint64_t gt = 0;
#if defined(__SSE2__)
    const __m128i ltChars = _mm_set1_epi8('<');
    const __m128i slashChars = _mm_set1_epi8('/');
    const __m128i gtChars = _mm_set1_epi8('>');
    auto bitsOf = [](__m128i v, __m128i chars, int part) {
        return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, chars))))
               << (16 * part);
    };
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        lt |= bitsOf(v, ltChars, part);
        slash |= bitsOf(v, slashChars, part);
        gt |= bitsOf(v, gtChars, part);
    }
#else
    for (int k = 0; k < 64; ++k) {
        lt |= static_cast<uint64_t>(block[k] == '<') << k;
        slash |= static_cast<uint64_t>(block[k] == '/') << k;
        gt |= static_cast<uint64_t>(block[k] == '>') << k;
    }
#endif
    MarkupBits bits;
    bits.lt = lt;
    bits.gt = gt;
    bits.opening = lt & ~(slash >> 1);
    if (avail == 64 && base + 64 < size && data[base + 64] == '/') bits.opening &= ~(uint64_t{1} << 63);
    return bits;
}

void addChar(TagMask* table, unsigned char c, TagMask bit) {
    table[c] |= bit;
    if (c >= 'a' && c <= 'z') table[c - ('a' - 'A')] |= bit;
}

}  // namespace

TagNameFilter::TagNameFilter(const TagLookup* tags, size_t count) {
    if (count > kMaxTagLookups) count = kMaxTagLookups;
    for (size_t i = 0; i < count; ++i) {
        const TagMask bit = static_cast<TagMask>(1u << i);
        const std::string_view name = tags[i].name;
        if (name.empty()) {
            emptyNames |= bit;
            continue;
        }
        addChar(first, static_cast<unsigned char>(name[0]), bit);
        if (name.size() == 1) {
            shortNames |= bit;
            for (TagMask& m : second) m |= bit;
        } else {
            addChar(second, static_cast<unsigned char>(name[1]), bit);
        }
    }
    opensAtSlash = emptyNames != 0 || first[static_cast<unsigned char>('/')] != 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view name = tags[i].name;
        if (name.size() > 16) continue;
        // A lower-case letter in the name also accepts the text's byte with bit 0x20 clear,
        // which for a letter is its upper case; every other byte must be equal.
        char word[16] = {};
        char caseMask[16] = {};
        char used[16] = {};
        for (size_t k = 0; k < name.size(); ++k) {
            word[k] = name[k];
            caseMask[k] = (name[k] >= 'a' && name[k] <= 'z') ? 0x20 : 0;
            used[k] = static_cast<char>(0xff);
        }
        for (int half = 0; half < 2; ++half) {
            nameWords[i][half] = tagWordAt(word + 8 * half);
            caseBits[i][half] = tagWordAt(caseMask + 8 * half);
            usedBytes[i][half] = tagWordAt(used + 8 * half);
        }
    }
}

// A radio datagram asks for fourteen elements, so one walk replaces fourteen lower-cased
// copies and searches of up to 64 KB. A value is nearly always plain text, closed by the very
// next "<": that one is checked at once, and only other values wait in the walk for their
// closing tag, so the walk stays linear for any text.
namespace {

// One walk over a text: which lookups are still unopened or wait for their closing tag, and
// the 64-byte block being read.
struct TagWalk {
    std::string_view bytes;
    TagLookup* tags;
    const TagNameFilter& filter;
    TagMask unopened;
    TagMask pending = 0;  // opened, value wanted, closing tag not seen yet
    size_t blockBase = 0;
    MarkupBits bits;
    // Names of two or more characters: the filter's two tables decide most tags directly.
    const bool plainNames;

    TagWalk(std::string_view text, TagLookup* lookups, size_t count, const TagNameFilter& names)
        : bytes(text),
          tags(lookups),
          filter(names),
          unopened(count == 0 ? 0 : static_cast<TagMask>((TagMask{1} << count) - 1)),
          plainNames((names.emptyNames | names.shortNames) == 0) {}

    bool done() const { return (unopened | pending) == 0; }

    // Values are short, so the ">" ending an opening tag and the "<" right after it are nearly
    // always in the same block: read from its bits, not searched.
    size_t nextOf(uint64_t blockBits, char c, size_t from) const {
        if (from >= blockBase && from - blockBase < 64) {
            const uint64_t rest = blockBits & (~uint64_t{0} << (from - blockBase));
            if (rest != 0) return blockBase + lowestBitIndex(rest);
            from = blockBase + 64;
        }
        if (from >= bytes.size()) return kNone;
        const void* hit = std::memchr(bytes.data() + from, c, bytes.size() - from);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - bytes.data()) : kNone;
    }

    // The "</" at lt ends every waiting value whose name follows it.
    void closeAt(size_t lt) {
        for (TagMask closers = pending & filter.startingAt(bytes.data(), bytes.size(), lt + 2);
             closers != 0; closers &= closers - 1) {
            const unsigned i = lowestBitIndex(closers);
            if (lt >= tags[i].valueBegin && closesAt(bytes, lt, i, tags[i].name, filter)) {
                tags[i].valueEnd = lt;
                tags[i].closed = true;
                pending &= ~(TagMask{1} << i);
            }
        }
    }

    // The "<" at lt opens every unopened lookup whose name follows it; a value closed by the
    // very next "<" is taken at once, any other waits for its closing tag.
    void openAt(size_t lt) {
        const size_t after = lt + 1;
        for (TagMask openers = unopened & filter.startingAt(bytes.data(), bytes.size(), after);
             openers != 0; openers &= openers - 1) {
            const unsigned i = lowestBitIndex(openers);
            if (!filter.nameAt(bytes, after, i, tags[i].name)) continue;
            const TagMask bit = TagMask{1} << i;
            unopened &= ~bit;
            tags[i].present = true;
            if (!tags[i].wantValue) continue;
            const size_t gt = nextOf(bits.gt, '>', lt);
            if (gt == kNone) continue;
            tags[i].valueBegin = gt + 1;
            const size_t nextLt = nextOf(bits.lt, '<', gt + 1);
            if (nextLt != kNone && closesAt(bytes, nextLt, i, tags[i].name, filter)) {
                tags[i].valueEnd = nextLt;
                tags[i].closed = true;
            } else if (nextLt != kNone) {
                pending |= bit;
            }
        }
    }

    void visit(size_t lt) {
        const size_t after = lt + 1;
        if (pending != 0 && after < bytes.size() && bytes[after] == '/') closeAt(lt);
        openAt(lt);
    }

    // Closing tags only matter while some value waits for one, or when a name may itself start
    // with "/"; otherwise only the "<" that can open a tag are visited.
    uint64_t candidates() const { return pending != 0 || filter.opensAtSlash ? bits.lt : bits.opening; }

    // Most tags belong to no lookup while nothing waits for a closing tag: the name's first two
    // characters, read from the filter's tables, rule them out without the full visit.
    bool opensNothing(size_t at) const {
        TagMask maybe;
        if (plainNames && at + 1 < bytes.size()) {
            maybe = filter.first[static_cast<unsigned char>(bytes[at])] &
                    filter.second[static_cast<unsigned char>(bytes[at + 1])];
        } else {
            maybe = filter.startingAt(bytes.data(), bytes.size(), at);
        }
        return (unopened & maybe) == 0;
    }

    void walkBlock(size_t base) {
        blockBase = base;
        bits = markupBitsAt(bytes.data(), bytes.size(), base);
        uint64_t next = candidates();
        while (next != 0) {
            const unsigned bit = lowestBitIndex(next);
            if (pending == 0 && opensNothing(base + bit + 1)) {
                next &= next - 1;
                continue;
            }
            const bool wasPending = pending != 0;
            visit(base + bit);
            if (wasPending == (pending != 0)) {
                next &= next - 1;
            } else {
                // Which "<" count changed with the wait: the rest of the block is read again.
                const uint64_t through = bit == 63 ? ~uint64_t{0} : (uint64_t{2} << bit) - 1;
                next = candidates() & ~through;
            }
        }
    }
};

}  // namespace

void scanTags(std::string_view bytes, TagLookup* tags, size_t count, const TagNameFilter& filter) {
    if (count > kMaxTagLookups) count = kMaxTagLookups;
    TagWalk walk(bytes, tags, count, filter);
    for (size_t base = 0; base < bytes.size() && !walk.done(); base += 64) walk.walkBlock(base);
}

namespace {

// Where the "<" of the first element is, skipping declarations and comments.
size_t rootElementOpen(std::string_view bytes) {
    size_t lt = bytes.find('<');
    while (lt != kNone && lt + 1 < bytes.size() && (bytes[lt + 1] == '?' || bytes[lt + 1] == '!')) {
        // Declarations and comments are stepped over one "<" at a time, not as a whole.
        lt = bytes.find('<', lt + 1);
    }
    return lt;
}

}  // namespace

std::string rootElementName(std::string_view bytes) {
    const size_t lt = rootElementOpen(bytes);
    if (lt == kNone) return std::string();
    size_t end = lt + 1;
    while (end < bytes.size()) {
        const char c = bytes[end];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>') break;
        ++end;
    }
    return lowerAsciiCopy(bytes.substr(lt + 1, end - lt - 1));
}

bool rootElementStartsWith(std::string_view bytes, std::string_view lowerPrefix) {
    const size_t lt = rootElementOpen(bytes);
    return lt != kNone && matchesAt(bytes, lt + 1, lowerPrefix);
}

