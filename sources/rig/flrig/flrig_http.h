// The HTTP around FLRig's XML-RPC: the request that carries a call, and how much of a stream of
// received bytes is the whole response. Platform-free.
//
// FLRig's own server keeps the connection for the next call; others (Python's xmlrpc.server
// among them) answer in HTTP/1.0 and close it after each response, sometimes without a length,
// so that the close ends the body. The reader says which it was, so the poller knows whether the
// next call needs a fresh connection.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest header block a response may have before its body.
constexpr size_t kFlrigMaxHeader = 8192;

// The POST of a methodCall body to /RPC2 on host, the name or address connected to.
std::string flrigHttpRequest(std::string_view host, int port, std::string_view body);

enum class FlrigHttpKind {
    kIncomplete,  // more bytes are needed (or the close, for a body without a length)
    kWhole,
    kMalformed,   // no HTTP response, not 200, an encoding it does not take, or too long
};

struct FlrigHttpResponse {
    FlrigHttpKind kind = FlrigHttpKind::kIncomplete;
    int status = 0;
    size_t bodyStart = 0;
    size_t bodyLength = 0;
    // The server keeps the connection for the next request.
    bool keepsConnection = false;
};

// How far the reading of one response has come, kept between calls as its bytes arrive, so that
// a response trickled a byte at a time is not searched again from its first byte at each one.
struct FlrigHttpScan {
    size_t searched = 0;  // bytes looked through for the end of the headers, without finding it
    bool headerRead = false;
    // What the headers said, once they are read.
    int status = 0;
    size_t bodyStart = 0;
    bool haveLength = false;
    size_t length = 0;
    bool keepsWithLength = false;  // the connection stays, for a body with a length
};

// Reads the response at the front of received; closed says the peer has closed the connection,
// which ends a body sent without a length. Never reads past what it was given, and refuses
// headers past kFlrigMaxHeader and bodies past kFlrigMaxReply whether they are whole or not.
// scan starts empty for each response and goes with every later call for it, received having
// only grown at its end.
FlrigHttpResponse readFlrigHttpResponse(std::string_view received, bool closed, FlrigHttpScan& scan);
// The same from a fresh scan.
FlrigHttpResponse readFlrigHttpResponse(std::string_view received, bool closed);
