// The HTTP around FLRig's calls: the request, and a response read from the front of a stream
// whether its server keeps the connection or closes it after each answer.
#include "sources/rig/flrig/flrig_http.h"

#include <gtest/gtest.h>

#include <string>

#include "sources/rig/flrig/flrig_reply.h"

namespace {

// The whole request is compared byte for byte, so the order of the headers counts as well. The
// length is that of the body alone, after the blank line; a wrong one would leave the server
// waiting for more or cut the call short.
TEST(FlrigHttp, RequestCarriesTheCallWithItsLength) {
    const std::string body = flrigMethodCall("rig.get_vfo");
    const std::string request = flrigHttpRequest("shack-pc", 12345, body);
    EXPECT_EQ(request, "POST /RPC2 HTTP/1.1\r\nHost: shack-pc:12345\r\nUser-Agent: Vantrel\r\n"
                       "Content-Type: text/xml\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The HTTP reader only has to find these bytes, not understand them, so the tests compare them as
// they stand.
const std::string kBody = "<?xml version=\"1.0\"?><methodResponse><params><param><value>"
                          "14074000</value></param></params></methodResponse>";

// The extra headers go in before the true Content-Length, and each must bring its own line end, or
// it would run into the next header. That place lets a case put a second, conflicting length in
// front of the right one.
std::string withLength(const std::string& statusLine, const std::string& extra = "") {
    return statusLine + "\r\nServer: test\r\n" + extra + "Content-Length: " +
           std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
}

// A response is whole once its length is in, or once the server has closed if it gave no length.
// HTTP/1.1 keeps the connection unless told to close, and HTTP/1.0 closes unless told to keep it.
TEST(FlrigHttp, WholeResponsesAndWhetherTheConnectionStays) {
    const struct {
        const char* name;
        std::string stream;
        // Whether the server has closed after the last byte of the stream, which the bytes alone
        // cannot show.
        bool closed;
        bool keeps;
    } cases[] = {
        {"http11", withLength("HTTP/1.1 200 OK"), false, true},
        {"http11_close", withLength("HTTP/1.1 200 OK", "Connection: close\r\n"), false, false},
        {"http10", withLength("HTTP/1.0 200 OK"), false, false},
        {"http10_keep_alive", withLength("HTTP/1.0 200 OK", "connection: Keep-Alive\r\n"), false, true},
        {"no_reason", withLength("HTTP/1.1 200"), false, true},
        {"tokens", withLength("HTTP/1.1 200 OK", "Connection: TE, close\r\n"), false, false},
        {"until_close", "HTTP/1.0 200 OK\r\nServer: test\r\n\r\n" + kBody, true, false},
        {"same_length_twice",
         withLength("HTTP/1.1 200 OK", "Content-Length: " + std::to_string(kBody.size()) + "\r\n"),
         false, true},
    };
    for (const auto& c : cases) {
        const FlrigHttpResponse response = readFlrigHttpResponse(c.stream, c.closed);
        // The offsets hold only for a whole response, and substr throws when its start lies past
        // the end, so the test stops here on any other kind.
        ASSERT_EQ(response.kind, FlrigHttpKind::kWhole) << c.name;
        EXPECT_EQ(response.status, 200) << c.name;
        // The body is given as a place in the received bytes, so whoever uses it must still hold
        // the same buffer.
        EXPECT_EQ(c.stream.substr(response.bodyStart, response.bodyLength), kBody) << c.name;
        EXPECT_EQ(response.keepsConnection, c.keeps) << c.name;
    }
}

TEST(FlrigHttp, EveryCutOfAResponseWaitsForMore) {
    // The list keeps both strings alive for the whole loop, so binding them by reference is
    // enough.
    for (const std::string& stream : {withLength("HTTP/1.1 200 OK"), withLength("HTTP/1.0 200 OK")}) {
        // Starts with nothing received and stops one byte short of the whole, so no cut may be
        // taken as complete.
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            EXPECT_EQ(readFlrigHttpResponse(stream.substr(0, cut), false).kind,
                      FlrigHttpKind::kIncomplete)
                << cut;
            // Closed before its length was in: that response never comes whole.
            EXPECT_EQ(readFlrigHttpResponse(stream.substr(0, cut), true).kind,
                      FlrigHttpKind::kMalformed)
                << cut;
        }
    }
    // Without a length, only the close makes it whole.
    const std::string open = "HTTP/1.0 200 OK\r\n\r\n" + kBody;
    EXPECT_EQ(readFlrigHttpResponse(open, false).kind, FlrigHttpKind::kIncomplete);
}

// A response trickled a byte at a time reads as the whole does, each byte read on from where
// the last one stopped: the headers are searched once and read once.
TEST(FlrigHttp, ResponsesTrickledByteByByteReadOnFromWhereTheyStopped) {
    const struct {
        const char* name;
        std::string stream;
        bool closedAtEnd;
    } cases[] = {
        {"http11", withLength("HTTP/1.1 200 OK"), false},
        {"http10_close", withLength("HTTP/1.0 200 OK", "Connection: close\r\n"), false},
        {"until_close", "HTTP/1.0 200 OK\r\nServer: test\r\n\r\n" + kBody, true},
        {"not_found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false},
        {"headers_too_long", "HTTP/1.1 200 OK\r\nX: " + std::string(kFlrigMaxHeader, 'a'), false},
        {"not_http", "<methodResponse>", false},
    };
    // The expected result comes from reading the whole stream in one call; the same bytes are then
    // fed through a scan, which must reach the same result.
    for (const auto& c : cases) {
        const FlrigHttpResponse whole = readFlrigHttpResponse(c.stream, c.closedAtEnd);
        // The scan remembers how far this one stream has been read, so each stream needs a fresh
        // one, and the buffer may only grow while it is in use.
        FlrigHttpScan scan;
        std::string received;
        FlrigHttpResponse last;
        for (size_t i = 0; i < c.stream.size(); ++i) {
            received.push_back(c.stream[i]);
            // The close is reported together with the last byte. Reported earlier, it would end
            // the stream before its body was all in.
            const bool closed = c.closedAtEnd && i + 1 == c.stream.size();
            last = readFlrigHttpResponse(received, closed, scan);
            // Any kind but incomplete is final. A malformed stream may be settled before its last
            // byte, and the bytes after that are not fed.
            if (last.kind != FlrigHttpKind::kIncomplete) break;
            if (!scan.headerRead) {
                // Until the headers are read, each call must have searched up to the newest byte.
                // A smaller number would mean that the next call goes over old bytes again.
                ASSERT_EQ(scan.searched, received.size()) << c.name;
            }
        }
        EXPECT_EQ(last.kind, whole.kind) << c.name;
        // The offsets are compared for malformed streams too, so both ways of reading must leave
        // the same values there.
        EXPECT_EQ(last.bodyStart, whole.bodyStart) << c.name;
        EXPECT_EQ(last.bodyLength, whole.bodyLength) << c.name;
        EXPECT_EQ(last.keepsConnection, whole.keepsConnection) << c.name;
    }
    EXPECT_EQ(readFlrigHttpResponse(withLength("HTTP/1.1 200 OK"), false).kind, FlrigHttpKind::kWhole);
}

// On a kept connection the next response may already lie behind this one. Start plus length is
// then the offset at which it begins, so the body must end by its length and not at the end of the
// buffer.
TEST(FlrigHttp, BytesAfterTheBodyAreNotPartOfIt) {
    const std::string stream = withLength("HTTP/1.1 200 OK") + "HTTP/1.1 200 OK\r\n";
    const FlrigHttpResponse response = readFlrigHttpResponse(stream, false);
    ASSERT_EQ(response.kind, FlrigHttpKind::kWhole);
    EXPECT_EQ(response.bodyStart + response.bodyLength, withLength("HTTP/1.1 200 OK").size());
}

TEST(FlrigHttp, RefusedResponses) {
    // One byte over the limit. Without a length header the body just grows, so the reader has to
    // refuse it by size while the connection is still open.
    const std::string huge(kFlrigMaxReply + 1, 'x');
    // Most rows leave the connection open, so the refusal must come from the bytes themselves and
    // not from a close. A bad start is refused before the headers end, and a length of 65537
    // before any of the body has come. A status other than 200 is refused here even when its body
    // is complete, and 2000 must not be read as 200 with a digit left over. Two lengths are
    // refused only when they differ.
    const struct {
        const char* name;
        std::string stream;
        bool closed;
    } cases[] = {
        {"not_http", "<methodResponse>", false},
        {"garbage_start", "XTTP/1.1 200 OK\r\n", false},
        {"not_found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false},
        {"server_error", withLength("HTTP/1.0 500 Internal Server Error"), false},
        {"http2", withLength("HTTP/2.0 200 OK"), false},
        {"status_letters", withLength("HTTP/1.1 2x0 OK"), false},
        {"status_glued", withLength("HTTP/1.1 2000 OK"), false},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         false},
        {"bad_length", "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n", false},
        {"negative_length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false},
        {"two_lengths", withLength("HTTP/1.1 200 OK", "Content-Length: 3\r\n"), false},
        {"too_long", "HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n", false},
        {"too_long_until_close", "HTTP/1.0 200 OK\r\n\r\n" + huge, false},
        {"header_without_colon", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", false},
        {"headers_too_long", "HTTP/1.1 200 OK\r\nX: " + std::string(kFlrigMaxHeader, 'a'), false},
        {"closed_in_headers", "HTTP/1.1 200 OK\r\nContent-", true},
    };
    for (const auto& c : cases) {
        // Malformed and not incomplete: a caller told to wait for more would wait for bytes that
        // cannot mend the response.
        EXPECT_EQ(readFlrigHttpResponse(c.stream, c.closed).kind, FlrigHttpKind::kMalformed) << c.name;
    }
}

}  // namespace
