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

// The POST of a methodCall body to /RPC2 on the host as typed.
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

// Reads the response at the front of received; closed says the peer has closed the connection,
// which ends a body sent without a length. Never reads past what it was given, and refuses
// headers past kFlrigMaxHeader and bodies past kFlrigMaxReply whether they are whole or not.
FlrigHttpResponse readFlrigHttpResponse(std::string_view received, bool closed);
