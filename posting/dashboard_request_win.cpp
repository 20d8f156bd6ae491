#include "posting/dashboard_request_win.h"

#include <windows.h>

#include "base/error_text_win.h"
#include "base/http_client_win.h"
#include "base/text_convert.h"
#include "posting/form_encoding.h"
#include "system/log_win.h"

namespace {

// Short limits: one unreachable dashboard must not hold up the other for long.
constexpr unsigned long kPostTimeoutMs = 2000;

}  // namespace

PostAttempt postStationUpdate(DashboardSession& session, const StationRecord& snapshot,
                              const std::wstring& baseUrl, const std::wstring& dashboardId,
                              const std::wstring& apiKey) {
    PostAttempt result;
    if (baseUrl.empty() || dashboardId.empty() || apiKey.empty()) return result;
    if (baseUrl != session.baseUrl) {
        // A new URL may name another server or need another proxy: nothing of the old
        // session's is carried over.
        session.http.close();
        session.baseUrl = baseUrl;
    }
    result.sent = true;
    const ULONGLONG start = GetTickCount64();
    HttpRequest request;
    request.verb = L"POST";
    request.timeoutMs = kPostTimeoutMs;
    request.deadlineMs = static_cast<unsigned long>(kPostDeadlineMilliseconds);
    // A dashboard that answers with a redirect has not taken the post: the user has to
    // correct the URL.
    request.redirects = Redirects::Refuse;
    request.headers = L"Content-Type: application/x-www-form-urlencoded\r\n";
    request.body = buildStationForm(snapshot, apiKey);
    const HttpReply reply = httpExchange(
        session.http, buildDashboardUrl(baseUrl, dashboardId), request);
    result.replied = reply.replied;
    result.httpStatus = reply.status;
    result.error = reply.error;
    result.overran = reply.overran;
    if (!reply.replied) result.failure = describeSystemError(reply.error);
    result.milliseconds = static_cast<int64_t>(GetTickCount64() - start);
    return result;
}
