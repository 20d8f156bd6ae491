#include "sources/rig/flrig/flrig_http.h"

#include "sources/rig/flrig/flrig_reply.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A comma-separated header value holds this token (Connection: keep-alive, close).
bool hasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        if (sameLetters(trimmed(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// Digits only, at most what kFlrigMaxReply allows; anything else is no length.
bool readLength(std::string_view text, size_t& length) {
    if (text.empty() || text.size() > 9) return false;
    length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

FlrigHttpResponse malformed() {
    FlrigHttpResponse response;
    response.kind = FlrigHttpKind::kMalformed;
    return response;
}

}  // namespace

std::string flrigHttpRequest(std::string_view host, int port, std::string_view body) {
    std::string request = "POST /RPC2 HTTP/1.1\r\nHost: ";
    request.append(host);
    request += ":" + std::to_string(port) +
               "\r\nUser-Agent: Vantrel\r\nContent-Type: text/xml\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n";
    request.append(body);
    return request;
}

namespace {

// "HTTP/1.x 200 OK": false for any other status or a line that is none.
bool readStatusLine(std::string_view statusLine, int& status, bool& http11) {
    if (statusLine.size() < 12 || statusLine.compare(0, 7, "HTTP/1.") != 0 || statusLine[8] != ' ')
        return false;
    http11 = statusLine[7] == '1';
    if (!http11 && statusLine[7] != '0') return false;
    status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') return false;
        status = status * 10 + (statusLine[i] - '0');
    }
    if (statusLine.size() > 12 && statusLine[12] != ' ') return false;
    return status == 200;
}

// The headers, from the status line to the line break before the blank line; false when they
// are no answer this reader takes.
bool readHeaders(std::string_view headers, FlrigHttpScan& scan) {
    const size_t statusEnd = headers.find("\r\n");
    int status = 0;
    bool http11 = false;
    if (!readStatusLine(headers.substr(0, statusEnd), status, http11)) return false;
    headers.remove_prefix(statusEnd + 2);

    bool haveLength = false;
    bool close = false;
    bool keepAlive = false;
    size_t length = 0;
    while (!headers.empty()) {
        const size_t end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        headers.remove_prefix(end + 2);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameLetters(name, "content-length")) {
            size_t stated = 0;
            if (!readLength(value, stated) || (haveLength && stated != length)) return false;
            length = stated;
            haveLength = true;
        } else if (sameLetters(name, "transfer-encoding")) {
            // A call's answer is one small value; no server of these programs chunks it.
            return false;
        } else if (sameLetters(name, "connection")) {
            close = close || hasToken(value, "close");
            keepAlive = keepAlive || hasToken(value, "keep-alive");
        }
    }
    if (haveLength && length > kFlrigMaxReply) return false;
    scan.status = status;
    scan.haveLength = haveLength;
    scan.length = length;
    scan.keepsWithLength = !close && (http11 || keepAlive);
    return true;
}

}  // namespace

FlrigHttpResponse readFlrigHttpResponse(std::string_view received, bool closed, FlrigHttpScan& scan) {
    FlrigHttpResponse response;
    if (!scan.headerRead) {
        // The blank line may begin in the bytes searched before: look again at their last three.
        const size_t from = scan.searched < 3 ? 0 : scan.searched - 3;
        const size_t headerEnd = received.find("\r\n\r\n", from);
        if (headerEnd == std::string_view::npos || headerEnd + 4 > kFlrigMaxHeader) {
            if (received.size() >= kFlrigMaxHeader || closed) return malformed();
            // Even before the whole status line is in, bytes that cannot begin one are refused.
            const std::string_view start = received.substr(0, 5);
            if (std::string_view("HTTP/").compare(0, start.size(), start) != 0) return malformed();
            scan.searched = received.size();
            return response;
        }
        if (!readHeaders(received.substr(0, headerEnd + 2), scan)) return malformed();
        scan.headerRead = true;
        scan.bodyStart = headerEnd + 4;
    }

    response.status = scan.status;
    response.bodyStart = scan.bodyStart;
    const size_t arrived = received.size() - response.bodyStart;
    if (scan.haveLength) {
        if (arrived < scan.length) {
            if (closed) return malformed();
            return response;
        }
        response.bodyLength = scan.length;
        response.keepsConnection = scan.keepsWithLength;
    } else {
        // The close ends the body; the connection ends with it.
        if (arrived > kFlrigMaxReply) return malformed();
        if (!closed) return response;
        response.bodyLength = arrived;
        response.keepsConnection = false;
    }
    response.kind = FlrigHttpKind::kWhole;
    return response;
}

FlrigHttpResponse readFlrigHttpResponse(std::string_view received, bool closed) {
    FlrigHttpScan scan;
    return readFlrigHttpResponse(received, closed, scan);
}
