/*
 * Reads the bytes received so far as the reply to one rigctld command, without doing any I/O. The
 * exchange calls a reader again after each chunk with the whole buffer: kIncomplete asks for more
 * bytes, and any other kind ends the exchange. The length of a value or an error is the bytes it
 * used, which the exchange compares with what arrived to notice surplus data. The frequency and
 * mode readers start over each time, while the capabilities reader resumes from a scan that must
 * belong to the same growing buffer.
 */
#include "sources/rig/rigctld/rigctld_reply.h"

#include "base/text_convert.h"
#include "status/field_limit.h"

namespace {

// The carriage return is included so that lines ended by "\r\n" and "\n" read alike.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result still points into the caller's buffer, even when empty; the capabilities reader
// relies on that to work out an offset.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number with an optional sign and nothing else; at most 18 digits, so it
// always fits.
bool readWholeNumber(std::string_view text, int64_t& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign is empty by now and is refused; leading zeros count towards the limit.
    if (text.empty() || text.size() > 18) return false;
    int64_t number = 0;
    for (const char c : text) {
        if (!isDigit(c)) return false;
        number = number * 10 + (c - '0');
    }
    value = negative ? -number : number;
    return true;
}

// "RPRT <n>" at the end of the line, alone or glued to the text before it (some versions
// leave out the line break before it).
bool endsWithReport(std::string_view line, bool wholeLine, int64_t& code) {
    // The last "RPRT " counts: "doneRPRT -11" gives code -11 when wholeLine is false and is no
    // report when it is true.
    const size_t at = line.rfind("RPRT ");
    if (at == std::string_view::npos || (wholeLine && at != 0)) return false;
    return readWholeNumber(trimmed(line.substr(at + 5)), code);
}

enum class LineState { kLine, kWaiting, kTooLong };

// The next line from offset, without its line break. A line longer than any real reply's is
// refused whether its line break has arrived or not, so a reply never depends on how the
// bytes were split.
LineState nextLine(std::string_view received, size_t& offset, std::string_view& line) {
    const size_t end = received.find('\n', offset);
    // Measured before trimming, so blanks and a carriage return count towards the limit.
    const size_t length = (end == std::string_view::npos ? received.size() : end) - offset;
    if (length > kRigctldMaxLine) return LineState::kTooLong;
    if (end == std::string_view::npos) return LineState::kWaiting;
    line = trimmed(received.substr(offset, length));
    offset = end + 1;
    return LineState::kLine;
}

// Only for a state other than kLine, which would come back as kIncomplete.
RigctldReplyKind notALine(LineState state) {
    return state == LineState::kTooLong ? RigctldReplyKind::kMalformed : RigctldReplyKind::kIncomplete;
}

}  // namespace

RigctldReply readRigctldFrequency(std::string_view received) {
    RigctldReply reply;
    size_t offset = 0;
    std::string_view line;
    const LineState state = nextLine(received, offset, line);
    if (state != LineState::kLine) {
        reply.kind = notALine(state);
        return reply;
    }
    reply.length = offset;
    if (endsWithReport(line, true, reply.errorCode)) {
        reply.kind = RigctldReplyKind::kError;
        return reply;
    }
    // "14074000.500000" gives 14074000 hertz: the fraction must be digits but is dropped, not
    // rounded.
    const size_t point = line.find('.');
    std::string_view whole = line.substr(0, point);
    if (point != std::string_view::npos) {
        const std::string_view fraction = line.substr(point + 1);
        for (const char c : fraction) {
            if (!isDigit(c)) whole = std::string_view();
        }
    }
    // The first character is checked because readWholeNumber would accept a sign, and a bad
    // fraction has emptied the text.
    if (whole.empty() || !isDigit(whole.front()) || !readWholeNumber(whole, reply.hertz)) {
        reply.kind = RigctldReplyKind::kMalformed;
        return reply;
    }
    reply.kind = RigctldReplyKind::kValue;
    return reply;
}

RigctldReply readRigctldMode(std::string_view received) {
    RigctldReply reply;
    size_t offset = 0;
    std::string_view mode;
    const LineState modeState = nextLine(received, offset, mode);
    if (modeState != LineState::kLine) {
        reply.kind = notALine(modeState);
        return reply;
    }
    if (endsWithReport(mode, true, reply.errorCode)) {
        reply.length = offset;
        reply.kind = RigctldReplyKind::kError;
        return reply;
    }
    if (mode.empty()) {
        reply.kind = RigctldReplyKind::kMalformed;
        return reply;
    }
    std::string_view passband;
    // An error is one line but a value is two: "USB\n" alone is incomplete, while "USB\n2400\n"
    // gives passband 2400 and length 9.
    const LineState passbandState = nextLine(received, offset, passband);
    if (passbandState != LineState::kLine) {
        reply.kind = notALine(passbandState);
        return reply;
    }
    if (!readWholeNumber(passband, reply.passband)) {
        reply.kind = RigctldReplyKind::kMalformed;
        return reply;
    }
    utf8ToWideInto(mode, reply.mode, kFieldUnitLimit);
    reply.length = offset;
    reply.kind = RigctldReplyKind::kValue;
    return reply;
}

RigctldReply readRigctldCaps(std::string_view received, RigctldScan& scan) {
    RigctldReply reply;
    constexpr std::string_view kModelName = "Model name:";
    for (;;) {
        const size_t end = received.find('\n', scan.offset);
        // The offset stays at the start of the unfinished line, so the next call reads that line
        // whole.
        if (end == std::string_view::npos) break;
        const std::string_view line = trimmed(received.substr(scan.offset, end - scan.offset));
        scan.offset = end + 1;
        // Checked here too, so an oversized dump is refused even when its closing report is
        // already in the buffer.
        if (scan.offset > kRigctldMaxCaps) {
            reply.kind = RigctldReplyKind::kMalformed;
            return reply;
        }
        if (!scan.haveModel && line.compare(0, kModelName.size(), kModelName) == 0) {
            const std::string_view model = trimmed(line.substr(kModelName.size()));
            // Kept as an offset, not a view, because the buffer may move in memory as later chunks
            // are appended.
            scan.modelStart = static_cast<size_t>(model.data() - received.data());
            scan.modelLength = model.size();
            scan.haveModel = true;
            continue;
        }
        if (!endsWithReport(line, false, reply.errorCode)) continue;
        reply.length = scan.offset;
        if (reply.errorCode != 0) {
            reply.kind = RigctldReplyKind::kError;
            return reply;
        }
        // A dump that names no model is still a value, with the name left as it was.
        if (scan.haveModel) {
            utf8ToWideInto(received.substr(scan.modelStart, scan.modelLength), reply.modelName,
                           kFieldUnitLimit);
        }
        reply.kind = RigctldReplyKind::kValue;
        return reply;
    }
    // Bounds a last line that never ends, which the check in the loop does not see.
    if (received.size() > kRigctldMaxCaps) reply.kind = RigctldReplyKind::kMalformed;
    return reply;
}

RigctldReply readRigctldCaps(std::string_view received) {
    RigctldScan scan;
    return readRigctldCaps(received, scan);
}

// The scan goes unused; it is there so the exchange can call every reader the same way.
RigctldReply readRigctldFrequency(std::string_view received, RigctldScan&) {
    return readRigctldFrequency(received);
}

RigctldReply readRigctldMode(std::string_view received, RigctldScan&) {
    return readRigctldMode(received);
}
