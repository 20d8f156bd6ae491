#include "sources/rig/flex/flex_lines.h"

void appendFlexBytes(FlexLineBuffer& buffer, std::string_view bytes) {
    // What was taken goes before the buffer grows, so it never holds more than one line's worth
    // beyond what the last receive brought.
    if (buffer.start > 0) {
        buffer.bytes.erase(0, buffer.start);
        buffer.start = 0;
    }
    buffer.bytes.append(bytes.data(), bytes.size());
}

FlexLine takeFlexLine(FlexLineBuffer& buffer, std::string& line) {
    const size_t end = buffer.bytes.find('\n', buffer.start);
    if (end == std::string::npos) {
        // Refused as soon as it is sure to be too long (room is left for a '\r' before the
        // end), so that a peer cannot make it grow without end; the outcome is the same as when
        // its end has come.
        return buffer.bytes.size() - buffer.start > kFlexMaxLine + 1 ? FlexLine::kTooLong
                                                                       : FlexLine::kWaiting;
    }
    size_t length = end - buffer.start;
    if (length > 0 && buffer.bytes[end - 1] == '\r') --length;
    if (length > kFlexMaxLine) return FlexLine::kTooLong;
    line.assign(buffer.bytes, buffer.start, length);
    buffer.start = end + 1;
    return FlexLine::kLine;
}
