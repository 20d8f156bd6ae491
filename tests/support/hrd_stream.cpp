/*
 * Checks the frame's size field before decoding the body; that size counts its own four bytes, so
 * size - 4 remain.
 */
#include "tests/support/hrd_stream.h"

#include "sources/rig/hrd/hrd_frame.h"

bool parseHrdReply(const char* stream, size_t streamLength, std::wstring& reply) {
    if (streamLength < 4) return false;
    const uint32_t size = readHrdFrameSize(stream);
    if (!isValidHrdReplySize(size)) return false;
    if (streamLength < size) return false;
    reply = decodeHrdReplyBody(stream + 4, size - 4);
    return true;
}
