// The lines of a SmartSDR connection, taken one at a time from the bytes as they arrive.
// Platform-free.
//
// The radio ends each line with '\n' (a '\r' before it is dropped). TCP hands the bytes over in
// pieces of any size, so a line may arrive in several; what has come of it is kept until its end
// does. No line of the protocol comes near the bound, so a longer one means the peer is no radio
// or is out of step, and the connection cannot go on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kFlexMaxLine = 4096;

struct FlexLineBuffer {
    std::string bytes;  // received and not yet taken
    size_t start = 0;   // where the next line begins in bytes
};

enum class FlexLine {
    kLine,     // line holds the next whole line, without its line break
    kWaiting,  // no whole line yet: more bytes are needed
    kTooLong,  // a line past kFlexMaxLine, whether its end has come or not
};

void appendFlexBytes(FlexLineBuffer& buffer, std::string_view bytes);

// The next whole line; the bytes behind it stay for the next call.
FlexLine takeFlexLine(FlexLineBuffer& buffer, std::string& line);
