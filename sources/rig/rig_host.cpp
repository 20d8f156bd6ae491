/*
 * Sorts the typed host into loopback for blank text, a parsed address, or a name, with names under
 * "invalid" set apart.
 */
#include "sources/rig/rig_host.h"

#include "base/trim.h"
#include "settings/listen_address.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Works on its own copy. "Rig.Invalid." loses its final dot, is folded and matches; "notinvalid"
// does not, since a dot must stand before the suffix.
bool isUnderInvalid(std::wstring name) {
    if (!name.empty() && name.back() == L'.') name.pop_back();
    for (wchar_t& c : name) c = lower(c);
    const std::wstring tld = L"invalid";
    if (name == tld) return true;
    return name.size() > tld.size() && name.compare(name.size() - tld.size(), tld.size(), tld) == 0 &&
           name[name.size() - tld.size() - 1] == L'.';
}

}  // namespace

RigHost rigHostOf(const std::wstring& typed) {
    RigHost host;
    host.name = trimSpace(typed);
    if (host.name.empty()) {
        host.name = L"127.0.0.1";
        host.address = kLoopback;
        return host;
    }
    // The kind is kAddress by default, so a successful parse has only the address to fill in.
    if (parseListenAddress(host.name, host.address)) return host;
    host.kind = isUnderInvalid(host.name) ? RigHostKind::kNeverResolves : RigHostKind::kName;
    return host;
}
