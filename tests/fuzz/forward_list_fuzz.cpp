// Arbitrary text as a typed "Forward to" list, for a listener drawn from the first bytes: the
// reading must never fault, keep at most four targets, none twice and none that loops, and each
// target written out must read back as itself.
#include "settings/forward_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text_convert.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

uint32_t take32(const uint8_t*& data, size_t& size) {
    uint32_t value = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) value = (value << 8) | *data;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ForwardListener listener;
    listener.listenAddress = take32(data, size);
    listener.port = static_cast<int32_t>(take32(data, size) & 0xFFFF);
    listener.ownAddresses = {0x7F000001u, take32(data, size)};
    const std::wstring typed =
        utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
    const ForwardList list = readForwardList(typed, listener);
    check(list.targets.size() <= kMostForwardTargets);
    for (size_t i = 0; i < list.targets.size(); ++i) {
        const ForwardTarget& target = list.targets[i];
        check(forwardLoopReason(target, listener).empty());
        check(std::count(list.targets.begin(), list.targets.end(), target) == 1);
        const ForwardList again = readForwardList(forwardTargetText(target), listener);
        check(again.targets.size() == 1 && again.targets[0] == target && again.refused.empty());
    }
    for (const ForwardRefusal& refused : list.refused) {
        check(!refused.entry.empty() && !refused.why.empty());
        check(typed.find(refused.entry) != std::wstring::npos);
    }
    check(forwardRefusalLine(list).empty() == list.refused.empty());
    return 0;
}
