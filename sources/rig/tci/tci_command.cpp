/*
 * Splits one command into its name and comma-separated arguments and reads the values out of them.
 * readTciCommand picks the form by name, then nextArgument consumes the argument text piece by
 * piece while readSmall and readHertz check and convert the numbers. The kind stays kOther until
 * everything needed has read, so callers must look at it before the other fields. No text is
 * copied: the result's text is valid only as long as the command's bytes.
 */
#include "sources/rig/tci/tci_command.h"

#include "base/ascii_case.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The next argument, up to a ',' or the end; text moves past it and its comma.
std::string_view nextArgument(std::string_view& text) {
    const size_t comma = text.find(',');
    const std::string_view argument = trimmed(text.substr(0, comma));
    // The last argument and a trailing comma both leave text empty, which readTciCommand tests to
    // refuse extra arguments.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    return argument;
}

// A receiver or channel number: at most two digits, since no server has that many.
bool readSmall(std::string_view text, int& value) {
    if (text.empty() || text.size() > 2) return false;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    value = number;
    return true;
}

// Whole hertz, as servers write them ("14074000"), or with a decimal part ("14074000.0"), which
// rounds to the nearest hertz. At most eleven whole digits: far beyond any radio.
bool readHertz(std::string_view text, int64_t& hertz) {
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || whole.size() > 11) return false;
    int64_t number = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    for (size_t i = 0; i < fraction.size(); ++i) {
        const char c = fraction[i];
        if (c < '0' || c > '9') return false;
        // Only the first decimal digit decides: "14074000.5" gives 14074001 and "14074000.49"
        // gives 14074000; the later ones need only be digits.
        if (i == 0 && c >= '5') ++number;
    }
    hertz = number;
    return true;
}

}  // namespace

TciCommand readTciCommand(std::string_view command) {
    TciCommand read;
    command = trimmed(command);
    const size_t colon = command.find(':');
    const std::string_view name = trimmed(command.substr(0, colon));
    std::string_view arguments =
        colon == std::string_view::npos ? std::string_view() : command.substr(colon + 1);
    if (sameAsciiWord(name, "ready")) {
        read.kind = TciCommandKind::kReady;
    } else if (sameAsciiWord(name, "rx_sensors") || sameAsciiWord(name, "rx_channel_sensors") ||
               sameAsciiWord(name, "rx_channel_sensors_ex")) {
        read.kind = TciCommandKind::kSensors;
    } else if (sameAsciiWord(name, "device")) {
        // The whole rest is the name, commas included.
        read.text = trimmed(arguments);
        read.kind = TciCommandKind::kDevice;
    } else if (sameAsciiWord(name, "vfo")) {
        // The && runs left to right, so each nextArgument call takes the argument after the last;
        // a fourth one, as in "0,0,14074000,1", leaves arguments non-empty and the kind kOther.
        const bool ok = readSmall(nextArgument(arguments), read.receiver) &&
                        readSmall(nextArgument(arguments), read.channel) &&
                        readHertz(nextArgument(arguments), read.hertz) && arguments.empty();
        if (ok) read.kind = TciCommandKind::kVfo;
    } else if (sameAsciiWord(name, "modulation")) {
        const bool ok = readSmall(nextArgument(arguments), read.receiver);
        read.text = nextArgument(arguments);
        if (ok && !read.text.empty() && arguments.empty()) {
            read.kind = TciCommandKind::kModulation;
        } else {
            // A refused command keeps no text from the argument already taken.
            read.text = std::string_view();
        }
    }
    return read;
}
