#include "base/http_client_win.h"

#include <windows.h>
#include <winhttp.h>

#include "base/win_handles_win.h"

namespace {

constexpr DWORD kHostBufferChars = 256;
constexpr DWORD kPathBufferChars = 1024;
constexpr unsigned long kGetTimeoutMs = 5000;
constexpr std::size_t kMaxGetBodyBytes = 0x100000;
// A reply body past what the caller keeps is read and dropped up to this much, so that the
// connection is free for the next request; a longer one costs the connection instead.
constexpr std::size_t kMaxDrainedBytes = 0x10000;

using InternetHandle = ScopedHandle<HINTERNET, WinHttpCloseHandle>;

struct UrlParts {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring pathAndQuery;
};

// The Windows error code of a URL that does not split, 0 when it does.
DWORD splitUrl(const std::wstring& url, UrlParts& parts) {
    wchar_t host[kHostBufferChars];
    wchar_t path[kPathBufferChars];
    URL_COMPONENTS uc = {};
    uc.dwStructSize = sizeof(uc);
    uc.lpszHostName = host;
    uc.dwHostNameLength = kHostBufferChars;
    // The extra information is not asked for on its own, so the query stays in the path and
    // travels with the request line.
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = kPathBufferChars;
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &uc)) {
        return GetLastError();
    }
    parts.scheme = uc.nScheme;
    parts.host.assign(host, uc.dwHostNameLength);
    parts.port = uc.nPort;
    parts.pathAndQuery.assign(path, uc.dwUrlPathLength);
    return parts.host.empty() ? ERROR_WINHTTP_INVALID_URL : 0;
}

// Reads the reply body until it ends or a read fails: the first maxBytes into body (a piece
// that would pass them ends the keeping), the rest, up to kMaxDrainedBytes, is dropped.
void readReplyBody(HINTERNET request, std::size_t maxBytes, std::string& body) {
    bool keeping = maxBytes > 0;
    std::size_t dropped = 0;
    char scratch[4096];
    while (true) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) return;
        if (available == 0) {
            // The read that finds the end is what frees the connection for the next request
            // under Wine, even for an empty body; elsewhere it reads nothing and does no harm.
            DWORD read = 0;
            WinHttpReadData(request, scratch, sizeof scratch, &read);
            return;
        }
        if (keeping && body.size() + available > maxBytes) keeping = false;
        if (keeping) {
            const std::size_t offset = body.size();
            body.resize(offset + available);
            DWORD read = 0;
            const BOOL ok = WinHttpReadData(request, &body[offset], available, &read);
            body.resize(offset + (ok ? read : 0));
            if (!ok || read == 0) return;
            continue;
        }
        if (dropped + available > kMaxDrainedBytes) return;
        const DWORD wanted = available < sizeof scratch ? available : sizeof scratch;
        DWORD read = 0;
        if (!WinHttpReadData(request, scratch, wanted, &read) || read == 0) return;
        dropped += read;
    }
}

void setTimeouts(HINTERNET handle, unsigned long timeoutMs) {
    const int limit = static_cast<int>(timeoutMs);
    WinHttpSetTimeouts(handle, limit, limit, limit, limit);
}

// The error of the call that just failed, taken before any clean-up can overwrite it.
HttpReply failed() {
    HttpReply reply;
    reply.error = GetLastError();
    return reply;
}

HttpReply failedWith(DWORD error) {
    HttpReply reply;
    reply.error = error;
    return reply;
}

}  // namespace

// Declared in the order session, connection, they close in the reverse order.
struct HttpSessionHandles {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
    std::wstring host;
    INTERNET_PORT port = 0;
    InternetHandle session;
    InternetHandle connection;
};

HttpSession::HttpSession() = default;
HttpSession::~HttpSession() = default;

void HttpSession::close() { handles.reset(); }

namespace {

// The session's handles for the URL's scheme, host and port: the kept ones, or new ones.
DWORD connectionFor(HttpSession& session, const UrlParts& parts, unsigned long timeoutMs,
                    HINTERNET& connection) {
    HttpSessionHandles* kept = session.handles.get();
    if (kept && kept->scheme == parts.scheme && kept->host == parts.host &&
        kept->port == parts.port) {
        connection = kept->connection.handle;
        return 0;
    }
    session.close();
    auto fresh = std::make_unique<HttpSessionHandles>();
    fresh->session.handle = WinHttpOpen(L"Vantrel/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!fresh->session.valid()) return GetLastError();
    setTimeouts(fresh->session.handle, timeoutMs);
    fresh->connection.handle =
        WinHttpConnect(fresh->session.handle, parts.host.c_str(), parts.port, 0);
    if (!fresh->connection.valid()) return GetLastError();
    fresh->scheme = parts.scheme;
    fresh->host = parts.host;
    fresh->port = parts.port;
    connection = fresh->connection.handle;
    session.handles = std::move(fresh);
    return 0;
}

}  // namespace

HttpReply httpExchange(HttpSession& session, const std::wstring& url,
                       const HttpRequest& request) {
    UrlParts parts;
    if (const DWORD error = splitUrl(url, parts)) return failedWith(error);
    HINTERNET connection = nullptr;
    if (const DWORD error = connectionFor(session, parts, request.timeoutMs, connection))
        return failedWith(error);

    const DWORD flags = parts.scheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const InternetHandle handle(WinHttpOpenRequest(connection, request.verb,
                                                   parts.pathAndQuery.c_str(), nullptr,
                                                   WINHTTP_NO_REFERER,
                                                   WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!handle.valid()) return failed();
    // The request's own limits, whatever the session was opened with.
    setTimeouts(handle.handle, request.timeoutMs);
    // The receive limit does not bound the wait for the reply's headers everywhere (a server
    // that accepts and stays silent held the request for minutes); this one does.
    DWORD headerLimit = request.timeoutMs;
    WinHttpSetOption(handle.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headerLimit,
                     sizeof headerLimit);
    if (request.redirects == Redirects::Refuse) {
        DWORD feature = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(handle.handle, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
    }

    const DWORD bodyLength = static_cast<DWORD>(request.body.size());
    LPVOID bodyData =
        bodyLength ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA;
    const wchar_t* headers = request.headers;
    if (!WinHttpSendRequest(handle.handle, headers ? headers : WINHTTP_NO_ADDITIONAL_HEADERS,
                            headers ? static_cast<DWORD>(-1) : 0, bodyData, bodyLength,
                            bodyLength, 0))
        return failed();
    if (!WinHttpReceiveResponse(handle.handle, nullptr)) return failed();
    DWORD code = 0;
    DWORD size = sizeof(code);
    if (!WinHttpQueryHeaders(handle.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
        return failed();
    HttpReply reply;
    reply.replied = true;
    reply.status = code;
    readReplyBody(handle.handle, request.maxReplyBytes, reply.body);
    return reply;
}

bool httpGet(const std::wstring& url, std::string& body, unsigned long* error) {
    body.clear();
    if (error) *error = 0;
    HttpSession session;
    HttpRequest request;
    request.timeoutMs = kGetTimeoutMs;
    request.maxReplyBytes = kMaxGetBodyBytes;
    HttpReply reply = httpExchange(session, url, request);
    if (!reply.replied) {
        if (error) *error = reply.error;
        return false;
    }
    if (reply.status != 200) return false;
    body.swap(reply.body);
    return !body.empty();
}
