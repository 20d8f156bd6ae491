#include "update/version.h"

const wchar_t* const kAppVersionText = VANTREL_VERSION_WIDE;

namespace {

// Where the numbers start: after one leading "v" or "V", as in "v1.9.0".
size_t numbersStart(const std::string& text) {
    return !text.empty() && (text[0] == 'v' || text[0] == 'V') ? 1 : 0;
}

}  // namespace

int64_t versionNumber(const std::string& text) {
    // Unsigned counters so that an absurdly long digit run wraps instead of overflowing.
    uint64_t counters[3] = {0, 0, 0};
    int index = 0;
    for (size_t i = numbersStart(text); i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') {
            counters[index] = counters[index] * 10 + (c - '0');
        } else if (c == '.') {
            if (++index == 3) break;
        } else {
            break;
        }
    }
    const uint64_t value = (counters[0] * 1000 + counters[1]) * 1000 + counters[2];
    return static_cast<int64_t>(value);
}

UpdateResult updateResultFor(const std::string& version) {
    // A text such as "latest" is no version: reading it as 0 would report "up to date".
    const size_t start = numbersStart(version);
    if (start >= version.size() || version[start] < '0' || version[start] > '9')
        return kUpdateFailed;
    return versionNumber(version) > appVersionNumber ? kUpdateNewer : kUpdateUpToDate;
}
