// WinHTTP requests shared by posting and the update check. Win32 only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Whether a 3xx reply is followed. WinHTTP follows 301, 302 and 303 as a GET without the body,
// so a POST that followed one could read as a success although nothing was posted.
enum class Redirects { Follow, Refuse };

struct HttpRequest {
    const wchar_t* verb = L"GET";
    // Every phase, the wait for the reply's headers included, is limited to this.
    unsigned long timeoutMs = 5000;
    // The whole exchange, from the name lookup to the last byte of the reply read, ends by
    // then; 0: only the limits of the phases. Each phase's limits are the shorter of
    // timeoutMs and what is left of this.
    unsigned long deadlineMs = 0;
    Redirects redirects = Redirects::Follow;
    const wchar_t* headers = nullptr;  // each line ending in CRLF; null for none
    std::string body;                  // sent as the request's data when not empty
    std::size_t maxReplyBytes = 0;     // of the reply body kept; 0: none is kept
};

// What one exchange came to, returned by value: no error is left behind anywhere else.
struct HttpReply {
    bool replied = false;      // a whole reply with an HTTP status arrived
    unsigned long status = 0;  // when replied: its status (a refused redirect's own 3xx);
                               // when overran: the status of headers that came, else 0
    unsigned long error = 0;   // when not: the Windows (WinHTTP) error code
    // The deadline passed first: the exchange was given up wherever it was, what came of the
    // body is dropped and the session's handles are closed. Not replied, error is a time-out.
    bool overran = false;
    std::string body;          // up to maxReplyBytes of the reply body
};

// A WinHTTP session and its connection to one scheme, host and port, kept from one request to
// the next so that WinHTTP sends the next request on the connection the last one used when
// the server keeps it alive: one TCP and one TLS handshake instead of one per request. Opened
// at the first request, made anew when a request names another scheme, host or port, closed
// with the object. A session serves one thread at a time.
struct HttpSessionHandles;
struct HttpSession {
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;
    // Closes the handles, so that the next request opens a new session (a new proxy lookup).
    void close();

    std::unique_ptr<HttpSessionHandles> handles;
};

// One synchronous exchange on the session: sends the request and waits for the reply. The
// reply is read to its end (what is past maxReplyBytes is read and dropped, up to a cap) so
// that the connection can carry the next request. Not replied when the URL does not split, no
// reply arrived or the request's deadline passed.
HttpReply httpExchange(HttpSession& session, const std::wstring& url, const HttpRequest& request);

// GET of a URL on a session of its own; true with a non-empty body when the reply's status is
// 200. When no reply arrived, error (if given) gets the Windows error code, otherwise 0.
bool httpGet(const std::wstring& url, std::string& body, unsigned long* error = nullptr);
