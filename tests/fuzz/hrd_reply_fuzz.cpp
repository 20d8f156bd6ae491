// Arbitrary bytes as the stream HRD answers with: size check, then the body decode and the
// texts kept of it.
#include "sources/rig/hrd/hrd_frame.h"
#include "sources/rig/hrd/hrd_replies.h"
#include "status/field_limit.h"
#include "tests/support/hrd_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* stream = reinterpret_cast<const char*>(data);
    std::wstring reply = L"before";
    const bool ok = parseHrdReply(stream, size, reply);
    if (!ok) {
        if (reply != L"before") std::abort();
        return 0;
    }
    const uint32_t frameSize = readHrdFrameSize(stream);
    if (!isValidHrdReplySize(frameSize) || frameSize > size) std::abort();
    if (reply.size() > (frameSize - kHrdHeaderSize) / 2) std::abort();
    if (!reply.empty() && reply.back() == L'\0') std::abort();
    // Whatever the frame held, the texts kept of it stay within the field limit.
    if (hrdReplyText(reply).size() > kFieldUnitLimit || hrdModeText(reply).size() > kFieldUnitLimit)
        std::abort();
    // A frame built from the decoded text must decode to the same text again.
    const std::string frame = buildHrdFrame(reply);
    std::wstring again;
    if (!parseHrdReply(frame.data(), frame.size(), again) || again != reply) std::abort();
    return 0;
}
