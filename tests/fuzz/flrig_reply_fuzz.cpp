// Arbitrary bytes as the body of an FLRig reply: the reader either refuses them or gives one
// value or fault whose texts stay within the field limit.
#include "sources/rig/flrig/flrig_reply.h"
#include "status/field_limit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const FlrigReply reply = readFlrigReply(body);
    if (reply.text.size() > kFieldUnitLimit || reply.faultString.size() > kFieldUnitLimit) std::abort();
    if (reply.kind != FlrigReplyKind::kMalformed && size > kFlrigMaxReply) std::abort();
    if (reply.kind == FlrigReplyKind::kMalformed && (!reply.text.empty() || !reply.faultString.empty())) std::abort();
    int64_t hertz = 0;
    const bool isFrequency = flrigHertz(reply, hertz);
    if (isFrequency && (reply.kind != FlrigReplyKind::kValue || hertz < 0)) std::abort();
    // A reply never depends on what follows its end: more bytes after it are refused.
    if (reply.kind != FlrigReplyKind::kMalformed && size < kFlrigMaxReply) {
        std::string longer(body);
        longer += "<x/>";
        if (readFlrigReply(longer).kind != FlrigReplyKind::kMalformed) std::abort();
    }
    return 0;
}
