/*
 * Builds the XML of a call without parameters and reads the XML answer in one forward pass. A
 * cursor over the body hands out tags and raw text, and the readers for a value and a fault take
 * them in the exact order they expect. The first thing out of place fails the walk, and the caller
 * then gets a reply with default fields instead of a half-filled one. A value's text has its
 * entities resolved, is made wide and cut at the field limit, and is then checked against its
 * declared type. Turning a finished reply into hertz is a separate step.
 */
#include "sources/rig/flrig/flrig_reply.h"

#include "base/text_convert.h"
#include "status/field_limit.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// A walk over the body that knows only what a methodResponse is made of: tags without
// attributes, text between them, the XML declaration and comments.
struct XmlWalk {
    // Names and texts handed out are views into these bytes, so the body must outlive the walk and
    // what it returned.
    std::string_view body;
    // Stays at or below body.size(), which the compare calls rely on: they accept a position equal
    // to the size but throw past it.
    size_t at = 0;
    bool failed = false;

    void skipSpaceAndComments() {
        for (;;) {
            while (at < body.size() && isSpace(body[at])) ++at;
            if (body.compare(at, 4, "<!--") != 0) return;
            // The search starts behind the opening four characters, so the dashes of "<!-->" do
            // not serve as both start and end.
            const size_t end = body.find("-->", at + 4);
            if (end == std::string_view::npos) {
                failed = true;
                return;
            }
            at = end + 3;
        }
    }

    void skipDeclaration() {
        skipSpaceAndComments();
        // A missing declaration is no failure; the cursor then stays on the first tag.
        if (body.compare(at, 2, "<?") != 0) return;
        const size_t end = body.find("?>", at + 2);
        if (end == std::string_view::npos) {
            failed = true;
            return;
        }
        at = end + 2;
    }

    // The next tag's name and whether it closes or is empty; the walk fails on anything else.
    bool tag(std::string_view& name, bool& closing, bool& empty) {
        skipSpaceAndComments();
        // failed is tested on its own because an unterminated comment leaves the cursor on a '<',
        // which would otherwise pass for the start of a tag.
        if (failed || at >= body.size() || body[at] != '<') return fail();
        const size_t end = body.find('>', at);
        if (end == std::string_view::npos) return fail();
        std::string_view inside = body.substr(at + 1, end - at - 1);
        at = end + 1;
        closing = !inside.empty() && inside.front() == '/';
        if (closing) inside.remove_prefix(1);
        empty = !closing && !inside.empty() && inside.back() == '/';
        if (empty) inside.remove_suffix(1);
        while (!inside.empty() && isSpace(inside.back())) inside.remove_suffix(1);
        if (inside.empty()) return fail();
        // Trailing space is gone by now, so a space still inside means an attribute or a broken
        // name. A slash left over, as in "</value/>", is refused too.
        for (const char c : inside) {
            if (isSpace(c) || c == '<' || c == '/') return fail();
        }
        name = inside;
        return true;
    }

    bool expect(std::string_view name, bool closing = false) {
        std::string_view got;
        bool isClosing = false;
        bool isEmpty = false;
        if (!tag(got, isClosing, isEmpty)) return false;
        // An empty tag does not match even under the right name: "<params/>" is no opening
        // "<params>".
        if (got != name || isClosing != closing || isEmpty) return fail();
        return true;
    }

    // The raw text up to the next '<', without skipping anything.
    std::string_view text() {
        // Stops in front of the '<' so that tag() can read it next. An empty result is also what a
        // failure gives, so callers look at failed.
        const size_t end = body.find('<', at);
        if (end == std::string_view::npos) {
            fail();
            return {};
        }
        const std::string_view raw = body.substr(at, end - at);
        at = end;
        return raw;
    }

    bool fail() {
        failed = true;
        return false;
    }
};

// Entities resolved into UTF-8; false on one that is not XML's or a character reference that
// names no character.
bool resolveEntities(std::string_view raw, std::string& out) {
    // Callers pass the same scratch string for value after value, so the earlier text has to go
    // first.
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.push_back(raw[i]);
            continue;
        }
        const size_t end = raw.find(';', i);
        // The longest plain form, "&#x10FFFF;", has its ';' 9 bytes after the '&'; beyond 12 the
        // reference is refused.
        if (end == std::string_view::npos || end - i > 12) return false;
        const std::string_view name = raw.substr(i + 1, end - i - 1);
        // Leaves i on the ';', which the loop's own step then passes.
        i = end;
        if (name == "lt") out.push_back('<');
        else if (name == "gt") out.push_back('>');
        else if (name == "amp") out.push_back('&');
        else if (name == "quot") out.push_back('"');
        else if (name == "apos") out.push_back('\'');
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            uint32_t code = 0;
            for (const char c : digits) {
                uint32_t digit = 0;
                if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
                else if (hex && c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
                else return false;
                code = code * (hex ? 16 : 10) + digit;
                // Checked after each digit, so code stays far below the 32-bit limit however many
                // digits follow.
                if (code > 0x10FFFF) return false;
            }
            // Zero and the surrogate range are no characters by themselves.
            if (code == 0 || (code >= 0xD800 && code < 0xE000)) return false;
            std::wstring one;
            if (code < 0x10000) {
                one.push_back(static_cast<wchar_t>(code));
            } else {
                // Above 0xFFFF the character takes a UTF-16 pair: 0x1F600 less 0x10000 is 0xF600,
                // which gives 0xD83D and 0xDE00.
                one.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
                one.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            }
            appendWideAsUtf8(one, out);
        } else {
            return false;
        }
    }
    return true;
}

std::wstring trimmedWide(const std::wstring& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == L' ' || text[first] == L'\t' || text[first] == L'\r' || text[first] == L'\n')) {
        ++first;
    }
    while (last > first && (text[last - 1] == L' ' || text[last - 1] == L'\t' || text[last - 1] == L'\r' ||
                            text[last - 1] == L'\n')) {
        --last;
    }
    return text.substr(first, last - first);
}

// A whole decimal number with an optional sign, at most 18 digits.
bool readInteger(const std::wstring& text, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    // Eighteen digits fit in int64_t with either sign, so the sum below cannot overflow. Leading
    // zeros count towards the 18, and value stays untouched on failure.
    if (i == text.size() || text.size() - i > 18) return false;
    int64_t number = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return false;
        number = number * 10 + (text[i] - L'0');
    }
    value = negative ? -number : number;
    return true;
}

// Digits, optionally a point and more digits, an optional sign before them; an exponent too.
bool isDecimal(const std::wstring& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == L'.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "14." and ".5" pass while "." alone
    // does not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        ++i;
        if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

// One <value> with a scalar inside, the opening <value> already read (or <value/>).
bool readScalar(XmlWalk& walk, bool emptyValue, FlrigReply& out, std::string& scratch) {
    out.type = FlrigValueType::kString;
    out.text.clear();
    if (emptyValue) return true;
    // Read before it is known what the text is: in "<value>USB</value>" it is the value itself,
    // but before a "<string>" tag it may only be layout.
    std::string_view raw = walk.text();
    if (walk.failed) return false;
    std::string_view name;
    bool closing = false;
    bool empty = false;
    if (!walk.tag(name, closing, empty)) return false;
    if (closing) {
        // A value without a type is a string, spaces and all.
        if (name != "value") return walk.fail();
    } else {
        for (const char c : raw) {
            if (!isSpace(c)) return walk.fail();
        }
        if (name == "string") out.type = FlrigValueType::kString;
        else if (name == "int" || name == "i4" || name == "i8") out.type = FlrigValueType::kInt;
        else if (name == "double") out.type = FlrigValueType::kDouble;
        else if (name == "boolean") out.type = FlrigValueType::kBoolean;
        else return walk.fail();  // an array, a struct, a date or base64: not a value FLRig sends here
        // Drops the layout space before the type tag, so "<string/>" gives an empty string;
        // "<int/>" fails later for want of digits.
        raw = std::string_view();
        if (!empty) {
            raw = walk.text();
            if (walk.failed || !walk.expect(name, true)) return false;
        }
        if (!walk.expect("value", true)) return false;
    }
    // Entities are resolved after the tags have been found, so an "&lt;" in the text cannot be
    // taken for markup.
    if (!resolveEntities(raw, scratch)) return walk.fail();
    utf8ToWideInto(scratch, out.text, kFieldUnitLimit);
    if (out.type == FlrigValueType::kString) return true;
    // Strings have returned with their spaces kept; the other types are checked without
    // surrounding space.
    out.text = trimmedWide(out.text);
    if (out.type == FlrigValueType::kInt) return readInteger(out.text, out.integer) || walk.fail();
    // The words "true" and "false" are refused; the result goes into integer as 0 or 1.
    if (out.type == FlrigValueType::kBoolean) {
        if (out.text != L"0" && out.text != L"1") return walk.fail();
        out.integer = out.text == L"1" ? 1 : 0;
        return true;
    }
    // A double is checked but not converted: its digits stay in text, where flrigHertz reads them.
    return isDecimal(out.text) || walk.fail();
}

// Passes on whether the tag was "<value/>", since readScalar must then not look for a closing tag.
bool openValue(XmlWalk& walk, bool& empty) {
    std::string_view name;
    bool closing = false;
    if (!walk.tag(name, closing, empty)) return false;
    if (name != "value" || closing) return walk.fail();
    return true;
}

// <fault><value><struct> members </struct></value></fault>, each member a name and a scalar.
bool readFault(XmlWalk& walk, FlrigReply& out, std::string& scratch) {
    if (!walk.expect("value") || !walk.expect("struct")) return false;
    // A fault has two members; a few more are tolerated, an endless list is not.
    for (int members = 0; members < 8; ++members) {
        std::string_view name;
        bool closing = false;
        bool empty = false;
        if (!walk.tag(name, closing, empty)) return false;
        // The closing tag takes a turn of the loop as well, so at most seven members get through.
        if (closing && name == "struct") return walk.expect("value", true) && walk.expect("fault", true);
        if (name != "member" || closing || empty || !walk.expect("name")) return walk.fail();
        const std::string_view memberName = walk.text();
        if (walk.failed || !walk.expect("name", true)) return false;
        bool emptyValue = false;
        FlrigReply value;
        if (!openValue(walk, emptyValue) || !readScalar(walk, emptyValue, value, scratch)) return false;
        if (!walk.expect("member", true)) return false;
        // Members with other names are read and dropped, and a faultCode that is no integer leaves
        // the default. A repeated name overwrites the earlier one.
        if (memberName == "faultCode" && value.type == FlrigValueType::kInt) out.faultCode = value.integer;
        if (memberName == "faultString") out.faultString = value.text;
    }
    return walk.fail();
}

}  // namespace

std::string flrigMethodCall(std::string_view method) {
    std::string call = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>";
    // The name goes in unescaped, so it must hold no markup characters.
    call += method;
    call += "</methodName><params></params></methodCall>\r\n";
    return call;
}

FlrigReply readFlrigReply(std::string_view body) {
    FlrigReply reply;
    if (body.size() > kFlrigMaxReply) return reply;
    XmlWalk walk{body};
    std::string scratch;
    walk.skipDeclaration();
    if (walk.failed || !walk.expect("methodResponse")) return reply;
    std::string_view name;
    bool closing = false;
    bool empty = false;
    if (!walk.tag(name, closing, empty) || closing || empty) return reply;
    if (name == "params") {
        bool emptyValue = false;
        // Exactly one param is accepted; a second one meets the expected "</params>" and fails.
        if (!walk.expect("param") || !openValue(walk, emptyValue) || !readScalar(walk, emptyValue, reply, scratch) ||
            !walk.expect("param", true) || !walk.expect("params", true)) {
            // readScalar may have filled in the type and text before a later tag failed, so a
            // fresh reply is returned.
            return FlrigReply{};
        }
        reply.kind = FlrigReplyKind::kValue;
    } else if (name == "fault") {
        if (!readFault(walk, reply, scratch)) return FlrigReply{};
        reply.kind = FlrigReplyKind::kFault;
    } else {
        return reply;
    }
    if (!walk.expect("methodResponse", true)) return FlrigReply{};
    walk.skipSpaceAndComments();
    // Space and comments may follow the closing tag; anything else discards even a value that was
    // read whole.
    if (walk.failed || walk.at != body.size()) return FlrigReply{};
    return reply;
}

bool flrigHertz(const FlrigReply& reply, int64_t& hertz) {
    if (reply.kind != FlrigReplyKind::kValue || reply.type == FlrigValueType::kBoolean) return false;
    const std::wstring text = trimmedWide(reply.text);
    const size_t point = text.find(L'.');
    const std::wstring whole = text.substr(0, point);
    // Requires a digit first, so a sign is refused here although readInteger would take one.
    if (whole.empty() || !isDigit(whole.front())) return false;
    if (point != std::wstring::npos) {
        // The fraction is checked, then dropped without rounding: "14074000.9" gives 14074000. The
        // check also stops "1.4074e7" from being read as 1 hertz.
        for (size_t i = point + 1; i < text.size(); ++i) {
            if (!isDigit(text[i])) return false;
        }
    }
    return readInteger(whole, hertz);
}
