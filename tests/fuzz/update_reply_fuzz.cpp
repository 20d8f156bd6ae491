// Arbitrary bytes as the update service's reply: the member search and the version compare must
// never fault, and any text written as an escaped JSON string must come back unchanged.
#include "update/json_extract.h"
#include "update/version.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string escapeForJson(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string version = extractJsonString(bytes, "version");
    const std::string url = extractJsonString(bytes, "url");
    check(version.size() + 11 <= bytes.size() || version.empty());
    check(url.size() + 7 <= bytes.size() || url.empty());
    if (!version.empty()) check(bytes.find("\"version\"") != std::string::npos);

    const UpdateResult result = updateResultFor(version);
    // A version must start with a digit, after an optional "v" or "V".
    const size_t first = !version.empty() && (version[0] == 'v' || version[0] == 'V') ? 1 : 0;
    const bool startsWithDigit = first < version.size() && version[first] >= '0' && version[first] <= '9';
    check(startsWithDigit ? result != kUpdateFailed : result == kUpdateFailed);
    (void)versionNumber(bytes);

    const std::string wrapped = "{\"version\" :\n \"" + escapeForJson(bytes) + "\", \"x\": 1}";
    check(extractJsonString(wrapped, "version") == bytes);
    return 0;
}
