/*
 * Walks the text once by recursive descent: value() looks at the next character and hands over to
 * object(), array(), string(), number() or literal(), and object() and array() call value() again
 * for what they hold. All of them share one position, and a grammar failure in any of them passes
 * up and ends the read. Destinations are chosen by member name on the way down and passed as
 * pointers, where null means check the grammar but keep nothing.
 */
#include "sources/js8call/json_reader.h"

#include <cstdint>
#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes one to four bytes by the size of the code: U+00E9 takes the two-byte branch, where 0xE9
// >> 6 is 3 and the low six bits are 0x29, giving C3 A9. Expects no surrogate; string() replaces
// those beforehand.
void appendUtf8(uint32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

// The position at never passes s.size(), which keeps s.size() - at from wrapping below zero in the
// length checks. Any step forward must follow a test that enough characters are left.
struct Reader {
    std::string_view s;
    size_t at = 0;
    const JsonWanted* wanted;
    size_t wantedCount;
    std::string key;  // scratch for member names

    bool end() const { return at >= s.size(); }
    char peek() const { return s[at]; }

    void skipSpace() {
        while (!end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at;
    }

    bool expect(char c) {
        skipSpace();
        if (end() || peek() != c) return false;
        ++at;
        return true;
    }

    // Moves at only when all four digits are valid: 00e9 gives 0xE9 and leaves at just behind the
    // last digit.
    bool hex4(uint32_t& code) {
        if (s.size() - at < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hexValue(s[at + static_cast<size_t>(i)]);
            if (v < 0) return false;
            code = code * 16 + static_cast<uint32_t>(v);
        }
        at += 4;
        return true;
    }

    // After the opening quote; out null skips the text.
    bool string(std::string* out) {
        if (out) out->clear();
        while (!end()) {
            const char c = s[at++];
            if (c == '"') return true;
            // JSON wants control characters escaped. The cast matters where char is signed: UTF-8
            // bytes from 0x80 up would be negative and be refused here.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                if (out) out->push_back(c);
                continue;
            }
            if (end()) return false;
            const char e = s[at++];
            char plain = 0;
            switch (e) {
                case '"': plain = '"'; break;
                case '\\': plain = '\\'; break;
                case '/': plain = '/'; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                case 'u': break;
                default: return false;
            }
            if (e != 'u') {
                if (out) out->push_back(plain);
                continue;
            }
            uint32_t code = 0;
            if (!hex4(code)) return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
                // A high surrogate pairs only with a low one written right after it.
                uint32_t low = 0;
                const size_t mark = at;
                if (s.size() - at >= 2 && s[at] == '\\' && s[at + 1] == 'u') {
                    at += 2;
                    if (!hex4(low)) return false;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                        // 0x1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        // Going back to the backslash lets the next round decode the second
                        // escape, which may be a plain character or start a pair of its own.
                        at = mark;  // read again on its own
                        code = kReplacement;
                    }
                } else {
                    code = kReplacement;
                }
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                code = kReplacement;
            }
            if (out) appendUtf8(code, *out);
        }
        return false;
    }

    bool number(std::string* out) {
        const size_t start = at;
        if (!end() && peek() == '-') ++at;
        if (end() || !isDigit(peek())) return false;
        // A leading zero ends the whole part. For 012 only the 0 is consumed, and the caller then
        // fails on the 1, which is neither a comma nor a closing bracket.
        if (peek() == '0') {
            ++at;
        } else {
            while (!end() && isDigit(peek())) ++at;
        }
        if (!end() && peek() == '.') {
            ++at;
            if (end() || !isDigit(peek())) return false;
            while (!end() && isDigit(peek())) ++at;
        }
        if (!end() && (peek() == 'e' || peek() == 'E')) {
            ++at;
            if (!end() && (peek() == '+' || peek() == '-')) ++at;
            if (end() || !isDigit(peek())) return false;
            while (!end() && isDigit(peek())) ++at;
        }
        if (out) out->assign(s.substr(start, at - start));
        return true;
    }

    bool literal(const char* word) {
        const size_t length = std::strlen(word);
        if (s.size() - at < length || s.substr(at, length) != word) return false;
        at += length;
        return true;
    }

    // The scalar wanted as member name of the object owned by owner (null: the root).
    JsonScalar* wantedScalar(const char* owner, std::string_view name) const {
        JsonScalar* found = nullptr;
        for (size_t i = 0; i < wantedCount; ++i) {
            const JsonWanted& w = wanted[i];
            const bool sameOwner = owner ? (w.object && std::strcmp(w.object, owner) == 0) : !w.object;
            // There is no early exit: if the list names the same member twice, the last entry gets
            // the value and the earlier one stays missing.
            if (sameOwner && name == w.name) found = w.into;
        }
        return found;
    }

    // Whether some member of the root's member name is wanted; its name as the wanted list
    // spells it.
    const char* wantedOwner(std::string_view name) const {
        for (size_t i = 0; i < wantedCount; ++i) {
            // Returns the list's own pointer rather than one into name, since name views key,
            // which a nested object overwrites.
            if (wanted[i].object && name == wanted[i].object) return wanted[i].object;
        }
        return nullptr;
    }

    // level: how deep a container starting here would be; owner: whose members an object here
    // holds (null for the root object, and for objects nobody wants from).
    bool value(int level, JsonScalar* into, const char* owner, bool root) {
        skipSpace();
        if (end()) return false;
        const char c = peek();
        if (root && c != '{') return false;  // the root is an object
        if (c == '{' || c == '[') {
            // With the root at level 1, a container at level 8 is read and one at level 9 fails
            // the text; scalars are not tested.
            if (level > kJsonMostDepth) return false;
            // A repeated member may have stored text before, so the text is cleared along with the
            // change of kind.
            if (into) {
                into->kind = JsonKind::kOther;
                into->text.clear();
            }
            ++at;
            return c == '{' ? object(level, owner, root) : array(level);
        }
        std::string* text = into ? &into->text : nullptr;
        JsonKind kind = JsonKind::kOther;
        bool ok = false;
        if (c == '"') {
            ++at;
            ok = string(text);
            kind = JsonKind::kString;
        } else if (c == '-' || isDigit(c)) {
            ok = number(text);
            kind = JsonKind::kNumber;
        } else {
            ok = literal("true") || literal("false") || literal("null");
            if (ok && text) text->clear();
        }
        if (ok && into) into->kind = kind;
        return ok;
    }

    // After '{'.
    bool object(int level, const char* owner, bool root) {
        skipSpace();
        if (!end() && peek() == '}') {
            ++at;
            return true;
        }
        for (;;) {
            // After a comma the loop demands another quoted name, so a trailing comma as in
            // {"a":1,} fails.
            if (!expect('"') || !string(&key) || !expect(':')) return false;
            JsonScalar* into = nullptr;
            const char* childOwner = nullptr;
            if (root) {
                // Both lookups must run before value(), because a nested object reads its own
                // names into the same key.
                into = wantedScalar(nullptr, key);
                childOwner = wantedOwner(key);
            } else if (owner) {
                into = wantedScalar(owner, key);
            }
            if (!value(level + 1, into, childOwner, false)) return false;
            skipSpace();
            if (end()) return false;
            const char c = s[at++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    // After '['.
    bool array(int level) {
        skipSpace();
        if (!end() && peek() == ']') {
            ++at;
            return true;
        }
        for (;;) {
            // Elements get no destination and no owner, so a wanted name in an object inside an
            // array is never picked up.
            if (!value(level + 1, nullptr, nullptr, false)) return false;
            skipSpace();
            if (end()) return false;
            const char c = s[at++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }
};

void resetWanted(const JsonWanted* wanted, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        wanted[i].into->kind = JsonKind::kMissing;
        wanted[i].into->text.clear();
    }
}

}  // namespace

bool readJson(std::string_view text, const JsonWanted* wanted, size_t wantedCount) {
    resetWanted(wanted, wantedCount);
    if (text.size() > kJsonMostBytes) return false;
    Reader reader{text, 0, wanted, wantedCount, std::string()};
    bool ok = reader.value(1, nullptr, nullptr, true);
    if (ok) {
        reader.skipSpace();
        ok = reader.end();
    }
    // Members met before the fault are already filled, so this second reset keeps half-read values
    // from reaching the caller.
    if (!ok) resetWanted(wanted, wantedCount);
    return ok;
}
