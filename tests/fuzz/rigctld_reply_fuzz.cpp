// Arbitrary bytes as what rigctld sends: each reader takes a reply from the front or says it
// needs more, never reads past what it was given, and a longer stream never changes a reply
// that was already whole.
#include "sources/rig/rigctld/rigctld_reply.h"
#include "status/field_limit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using Reader = RigctldReply (*)(std::string_view);

void check(Reader read, std::string_view stream) {
    const RigctldReply whole = read(stream);
    if (whole.mode.size() > kFieldUnitLimit || whole.modelName.size() > kFieldUnitLimit) std::abort();
    const bool taken = whole.kind == RigctldReplyKind::kValue || whole.kind == RigctldReplyKind::kError;
    if (!taken) return;
    if (whole.length == 0 || whole.length > stream.size() || stream[whole.length - 1] != '\n') std::abort();
    // The reply read from exactly its own bytes is the same reply.
    const RigctldReply alone = read(stream.substr(0, whole.length));
    if (alone.kind != whole.kind || alone.length != whole.length || alone.hertz != whole.hertz ||
        alone.mode != whole.mode || alone.passband != whole.passband || alone.modelName != whole.modelName ||
        alone.errorCode != whole.errorCode) {
        std::abort();
    }
    // One byte less is not yet a reply.
    if (read(stream.substr(0, whole.length - 1)).kind != RigctldReplyKind::kIncomplete) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    check(readRigctldFrequency, stream);
    check(readRigctldMode, stream);
    check(readRigctldCaps, stream);
    // A dump read in two pieces, the second read on from where the first stopped, reads the same.
    RigctldScan scan;
    if (readRigctldCaps(stream.substr(0, size / 2), scan).kind == RigctldReplyKind::kIncomplete) {
        const RigctldReply whole = readRigctldCaps(stream);
        const RigctldReply pieces = readRigctldCaps(stream, scan);
        if (pieces.kind != whole.kind || pieces.length != whole.length ||
            pieces.modelName != whole.modelName || pieces.errorCode != whole.errorCode) {
            std::abort();
        }
    }
    return 0;
}
