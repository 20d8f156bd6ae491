/*
 * Checks typed addresses and ports by character and number tests alone, without a socket or a name
 * lookup.
 */
#include "settings/listen_address.h"

#include "base/trim.h"

std::wstring listenAddressText(const std::wstring& typed) { return trimSpace(typed); }

bool parseListenAddress(const std::wstring& text, uint32_t& hostOrder) {
    uint32_t address = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != L'.') return false;
            ++i;
        }
        const size_t start = i;
        uint32_t value = 0;
        // Three digits at most keep value at 999 or below; in 1921.0.0.1 the fourth digit stands
        // where a dot must be, and the text is refused.
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && i - start < 3) {
            value = value * 10 + static_cast<uint32_t>(text[i] - L'0');
            ++i;
        }
        const size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == L'0')) return false;
        address = (address << 8) | value;
    }
    if (i != text.size()) return false;
    // Written only on success, so a refused text leaves the caller's value alone.
    hostOrder = address;
    return true;
}

bool isListenPort(int32_t port) { return port >= 1 && port <= 65535; }

// The top four bits are 1110 from 224 (0xE0) to 239 (0xEF).
bool isMulticastGroup(uint32_t hostOrder) { return (hostOrder >> 28) == 0xEu; }
