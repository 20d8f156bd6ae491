// Arbitrary bytes as an HTTP response from an XML-RPC server: the reader never points past what
// it was given, and a response it called whole reads the same from exactly its own bytes.
#include "sources/rig/flrig/flrig_http.h"
#include "sources/rig/flrig/flrig_reply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says whether the peer has closed.
    const bool closed = (data[0] & 1) != 0;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const FlrigHttpResponse response = readFlrigHttpResponse(stream, closed);
    // Read in two pieces, the second read on from where the first stopped, it reads the same.
    FlrigHttpScan scan;
    const size_t split = stream.size() / 2;
    if (readFlrigHttpResponse(stream.substr(0, split), false, scan).kind == FlrigHttpKind::kIncomplete) {
        const FlrigHttpResponse pieces = readFlrigHttpResponse(stream, closed, scan);
        if (pieces.kind != response.kind ||
            (response.kind == FlrigHttpKind::kWhole &&
             (pieces.bodyStart != response.bodyStart || pieces.bodyLength != response.bodyLength ||
              pieces.keepsConnection != response.keepsConnection))) {
            std::abort();
        }
    }
    if (response.kind != FlrigHttpKind::kWhole) return 0;
    const size_t end = response.bodyStart + response.bodyLength;
    if (response.bodyStart > stream.size() || end > stream.size() || end < response.bodyStart ||
        response.bodyLength > kFlrigMaxReply || response.status != 200) {
        std::abort();
    }
    const FlrigHttpResponse alone = readFlrigHttpResponse(stream.substr(0, end), closed);
    if (alone.kind != FlrigHttpKind::kWhole || alone.bodyStart != response.bodyStart ||
        alone.bodyLength != response.bodyLength || alone.keepsConnection != response.keepsConnection) {
        std::abort();
    }
    // What the body holds is read by the reply reader, which must take it too.
    readFlrigReply(stream.substr(response.bodyStart, response.bodyLength));
    return 0;
}
