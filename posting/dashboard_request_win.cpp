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

bool postStationUpdate(const StationStatus& snapshot, const std::wstring& baseUrl,
                       const std::wstring& dashboardId, const std::wstring& apiKey,
                       PostAttempt* outcome) {
    PostAttempt result;
    if (!baseUrl.empty() && !dashboardId.empty() && !apiKey.empty()) {
        result.sent = true;
        const ULONGLONG start = GetTickCount64();
        const std::wstring url = buildDashboardUrl(baseUrl, dashboardId);
        const std::string body = buildStationForm(snapshot, apiKey);
        std::string reply;
        result.replied = httpExchange(url, L"POST", kPostTimeoutMs, Redirects::Refuse,
                                      L"Content-Type: application/x-www-form-urlencoded\r\n", body,
                                      0, result.httpStatus, reply);
        if (!result.replied) result.failure = describeSystemError(httpLastError());
        result.milliseconds = static_cast<int64_t>(GetTickCount64() - start);
    }
    if (outcome) *outcome = result;
    // A dashboard that rejects the post (bad key, unknown ID, server error) has not taken it,
    // nor has one that answers with a redirect: the user has to correct the URL.
    return postSucceeded(result);
}
