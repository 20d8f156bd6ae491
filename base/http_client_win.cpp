#include "base/http_client_win.h"

#include <windows.h>
#include <winhttp.h>

#include "base/win_handles_win.h"

namespace {

constexpr DWORD kHostBufferChars = 256;
constexpr DWORD kPathBufferChars = 1024;
constexpr unsigned long kGetTimeoutMs = 5000;
constexpr std::size_t kMaxGetBodyBytes = 0x100000;

// Declared in the order session, connection, request, they close in the reverse order.
using InternetHandle = ScopedHandle<HINTERNET, WinHttpCloseHandle>;

struct UrlParts {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring pathAndQuery;
};

bool splitUrl(const std::wstring& url, UrlParts& parts) {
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
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &uc)) return false;
    parts.scheme = uc.nScheme;
    parts.host.assign(host, uc.dwHostNameLength);
    parts.port = uc.nPort;
    parts.pathAndQuery.assign(path, uc.dwUrlPathLength);
    if (parts.host.empty()) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return false;
    }
    return true;
}

// Reads the reply body until it ends, a read fails, or the next piece would pass the cap.
void readReplyBody(HINTERNET request, std::size_t maxBytes, std::string& body) {
    while (true) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available) || available == 0) return;
        if (body.size() + available > maxBytes) return;
        const std::size_t offset = body.size();
        body.resize(offset + available);
        DWORD read = 0;
        const BOOL ok = WinHttpReadData(request, &body[offset], available, &read);
        body.resize(offset + (ok ? read : 0));
        if (!ok || read == 0) return;
    }
}

// The calling thread's error of its last failed exchange, taken at the failing call, before
// the handles' clean-up can overwrite it.
thread_local unsigned long lastExchangeError = 0;

bool failed() {
    lastExchangeError = GetLastError();
    return false;
}

}  // namespace

unsigned long httpLastError() { return lastExchangeError; }

bool httpExchange(const std::wstring& url, const wchar_t* verb, unsigned long timeoutMs,
                  Redirects redirects, const wchar_t* headers, const std::string& requestBody,
                  std::size_t maxReplyBytes, unsigned long& status, std::string& replyBody) {
    status = 0;
    replyBody.clear();
    lastExchangeError = 0;
    UrlParts parts;
    if (!splitUrl(url, parts)) return failed();

    const InternetHandle session(WinHttpOpen(L"Vantrel/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.valid()) return failed();
    const int limit = static_cast<int>(timeoutMs);
    WinHttpSetTimeouts(session.handle, limit, limit, limit, limit);

    const InternetHandle connection(
        WinHttpConnect(session.handle, parts.host.c_str(), parts.port, 0));
    if (!connection.valid()) return failed();
    const DWORD flags = parts.scheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const InternetHandle request(WinHttpOpenRequest(connection.handle, verb,
                                                    parts.pathAndQuery.c_str(), nullptr,
                                                    WINHTTP_NO_REFERER,
                                                    WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request.valid()) return failed();
    // The receive limit above does not bound the wait for the reply's headers everywhere
    // (a server that accepts and stays silent held the request for minutes); this one does.
    DWORD headerLimit = timeoutMs;
    WinHttpSetOption(request.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headerLimit,
                     sizeof headerLimit);
    if (redirects == Redirects::Refuse) {
        DWORD feature = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(request.handle, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
    }

    const DWORD bodyLength = static_cast<DWORD>(requestBody.size());
    LPVOID bodyData = bodyLength ? const_cast<char*>(requestBody.data()) : WINHTTP_NO_REQUEST_DATA;
    if (!WinHttpSendRequest(request.handle, headers ? headers : WINHTTP_NO_ADDITIONAL_HEADERS,
                            headers ? static_cast<DWORD>(-1) : 0, bodyData, bodyLength,
                            bodyLength, 0))
        return failed();
    if (!WinHttpReceiveResponse(request.handle, nullptr)) return failed();
    DWORD code = 0;
    DWORD size = sizeof(code);
    if (!WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
        return failed();
    status = code;
    if (maxReplyBytes > 0) readReplyBody(request.handle, maxReplyBytes, replyBody);
    return true;
}

bool httpGet(const std::wstring& url, std::string& body) {
    unsigned long status = 0;
    std::string reply;
    body.clear();
    if (!httpExchange(url, L"GET", kGetTimeoutMs, Redirects::Follow, nullptr, std::string(),
                      kMaxGetBodyBytes, status, reply))
        return false;
    if (status != 200) return false;
    body.swap(reply);
    return !body.empty();
}
