#include "base/http_client_win.h"

#include <windows.h>
#include <winhttp.h>

#include "base/win_handles_win.h"

namespace {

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

// The Windows error code of a URL that does not split, 0 when it does. No part of a URL is
// longer than the URL, so buffers of its length hold any (a URL's path has no limit of its own).
DWORD splitUrl(const std::wstring& url, UrlParts& parts) {
    const DWORD capacity = static_cast<DWORD>(url.size()) + 1;
    std::wstring host(capacity, L'\0');
    std::wstring path(capacity, L'\0');
    URL_COMPONENTS uc = {};
    uc.dwStructSize = sizeof(uc);
    uc.lpszHostName = &host[0];
    uc.dwHostNameLength = capacity;
    // The extra information is not asked for on its own, so the query stays in the path and
    // travels with the request line.
    uc.lpszUrlPath = &path[0];
    uc.dwUrlPathLength = capacity;
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &uc)) {
        return GetLastError();
    }
    parts.scheme = uc.nScheme;
    parts.host.assign(host.data(), uc.dwHostNameLength);
    parts.port = uc.nPort;
    parts.pathAndQuery.assign(path.data(), uc.dwUrlPathLength);
    return parts.host.empty() ? ERROR_WINHTTP_INVALID_URL : 0;
}

// The time an exchange has: each call's own limit, and the end of the whole when it has one.
struct Budget {
    unsigned long phaseMs = 0;
    ULONGLONG end = 0;  // GetTickCount64 reading; 0: no deadline
};

Budget budgetFor(const HttpRequest& request) {
    Budget budget;
    budget.phaseMs = request.timeoutMs;
    if (request.deadlineMs > 0) budget.end = GetTickCount64() + request.deadlineMs;
    return budget;
}

// The limit of the next blocking call: the phase's, or what is left of the whole when that is
// less (then cut). 0 when the deadline has passed: no call may start.
struct CallLimit {
    DWORD ms = 0;
    bool cut = false;
};

CallLimit nextCallLimit(const Budget& budget) {
    CallLimit limit;
    limit.ms = budget.phaseMs;
    if (budget.end == 0) return limit;
    const ULONGLONG now = GetTickCount64();
    if (now >= budget.end) return CallLimit{};
    const ULONGLONG left = budget.end - now;
    if (left < budget.phaseMs) limit = CallLimit{static_cast<DWORD>(left), true};
    return limit;
}

// WinHTTP's limits bound one call each, not a sequence of them: a reply trickled a byte at a
// time keeps every call short. So each call gets them anew from what is left. On a request
// whose connection is open they take effect on its socket at once. False when nothing is left.
bool limitNextCall(HINTERNET request, const Budget& budget, CallLimit& limit) {
    limit = nextCallLimit(budget);
    if (limit.ms == 0) return false;
    const int ms = static_cast<int>(limit.ms);
    WinHttpSetTimeouts(request, ms, ms, ms, ms);
    // The receive limit does not bound the wait for the reply's headers everywhere (a server
    // that accepts and stays silent held the request for minutes); this one does.
    DWORD headerLimit = limit.ms;
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headerLimit,
                     sizeof headerLimit);
    return true;
}

// Whether a call that failed with error ran into the end of the whole exchange.
bool ranOutOfTime(const Budget& budget, const CallLimit& limit, DWORD error) {
    if (budget.end == 0) return false;
    return (limit.cut && error == ERROR_WINHTTP_TIMEOUT) || nextCallLimit(budget).ms == 0;
}

enum class BodyEnd { kRead, kOverran };

// Reads the reply body until it ends or a read fails: the first maxBytes into body (a piece
// that would pass them ends the keeping), the rest, up to kMaxDrainedBytes, is dropped.
// Overran when the exchange's deadline came first.
BodyEnd readReplyBody(HINTERNET request, const Budget& budget, std::size_t maxBytes,
                      std::string& body) {
    bool keeping = maxBytes > 0;
    std::size_t dropped = 0;
    char scratch[4096];
    CallLimit limit;
    // Each call is made only with time left, and a failed one counts against the deadline
    // when it ran into it.
    const auto failedOrOverran = [&] {
        return ranOutOfTime(budget, limit, GetLastError()) ? BodyEnd::kOverran : BodyEnd::kRead;
    };
    while (true) {
        if (!limitNextCall(request, budget, limit)) return BodyEnd::kOverran;
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) return failedOrOverran();
        if (available == 0) {
            // The read that finds the end is what frees the connection for the next request
            // under Wine, even for an empty body; elsewhere it reads nothing and does no harm.
            // The whole body is in by then, whatever the clock says.
            DWORD read = 0;
            WinHttpReadData(request, scratch, sizeof scratch, &read);
            return BodyEnd::kRead;
        }
        if (!limitNextCall(request, budget, limit)) return BodyEnd::kOverran;
        if (keeping && body.size() + available > maxBytes) keeping = false;
        if (keeping) {
            const std::size_t offset = body.size();
            body.resize(offset + available);
            DWORD read = 0;
            const BOOL ok = WinHttpReadData(request, &body[offset], available, &read);
            body.resize(offset + (ok ? read : 0));
            if (!ok) return failedOrOverran();
            if (read == 0) return BodyEnd::kRead;
            continue;
        }
        if (dropped + available > kMaxDrainedBytes) return BodyEnd::kRead;
        const DWORD wanted = available < sizeof scratch ? available : sizeof scratch;
        DWORD read = 0;
        if (!WinHttpReadData(request, scratch, wanted, &read)) return failedOrOverran();
        if (read == 0) return BodyEnd::kRead;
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

HttpReply overran(unsigned long status) {
    HttpReply reply;
    reply.overran = true;
    reply.status = status;
    reply.error = ERROR_WINHTTP_TIMEOUT;
    return reply;
}

// The error of the call that just failed, or an overrun when it ran into the deadline.
HttpReply failedCall(const Budget& budget, const CallLimit& limit) {
    const DWORD error = GetLastError();
    return ranOutOfTime(budget, limit, error) ? overran(0) : failedWith(error);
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

namespace {

// The exchange on an open connection; the request's handle is closed when it returns.
HttpReply exchangeOn(HINTERNET connection, const UrlParts& parts, const HttpRequest& request,
                     const Budget& budget) {
    const DWORD flags = parts.scheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const InternetHandle handle(WinHttpOpenRequest(connection, request.verb,
                                                   parts.pathAndQuery.c_str(), nullptr,
                                                   WINHTTP_NO_REFERER,
                                                   WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!handle.valid()) return failed();
    if (request.redirects == Redirects::Refuse) {
        DWORD feature = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(handle.handle, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
    }

    const DWORD bodyLength = static_cast<DWORD>(request.body.size());
    LPVOID bodyData =
        bodyLength ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA;
    const wchar_t* headers = request.headers;
    // The name lookup, the connection and the sending happen inside the send.
    CallLimit limit;
    if (!limitNextCall(handle.handle, budget, limit)) return overran(0);
    if (!WinHttpSendRequest(handle.handle, headers ? headers : WINHTTP_NO_ADDITIONAL_HEADERS,
                            headers ? static_cast<DWORD>(-1) : 0, bodyData, bodyLength,
                            bodyLength, 0))
        return failedCall(budget, limit);
    if (!limitNextCall(handle.handle, budget, limit)) return overran(0);
    if (!WinHttpReceiveResponse(handle.handle, nullptr)) return failedCall(budget, limit);
    DWORD code = 0;
    DWORD size = sizeof(code);
    if (!WinHttpQueryHeaders(handle.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
        return failed();
    HttpReply reply;
    if (readReplyBody(handle.handle, budget, request.maxReplyBytes, reply.body) ==
        BodyEnd::kOverran)
        return overran(code);
    reply.replied = true;
    reply.status = code;
    return reply;
}

}  // namespace

HttpReply httpExchange(HttpSession& session, const std::wstring& url,
                       const HttpRequest& request) {
    const Budget budget = budgetFor(request);
    UrlParts parts;
    if (const DWORD error = splitUrl(url, parts)) return failedWith(error);
    HINTERNET connection = nullptr;
    if (const DWORD error = connectionFor(session, parts, request.timeoutMs, connection))
        return failedWith(error);
    HttpReply reply = exchangeOn(connection, parts, request, budget);
    // The connection may still carry the rest of a reply that was given up: it is not used
    // again, nor is anything of the session's.
    if (reply.overran) session.close();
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
