#include "update/version.h"

const wchar_t* const kAppVersionText = L"1.7.2";

int64_t versionNumber(const std::string& text) {
    // Unsigned counters so that an absurdly long digit run wraps instead of overflowing.
    uint64_t counters[3] = {0, 0, 0};
    int index = 0;
    for (unsigned char c : text) {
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
    if (version.empty()) return kUpdateFailed;
    return versionNumber(version) > appVersionNumber ? kUpdateNewer : kUpdateUpToDate;
}
