#include "posting/dashboard_request_win.h"

#include "posting/form_encoding.h"
#include "posting/http_client_win.h"
#include "sources/text_convert_win.h"

namespace {

// Short limits: one unreachable dashboard must not hold up the other for long.
constexpr unsigned long kPostTimeoutMs = 2000;

}  // namespace

bool postStationUpdate(const StationStatus& snapshot, const std::wstring& baseUrl,
                       const std::wstring& dashboardId, const std::wstring& apiKey) {
    if (baseUrl.empty() || dashboardId.empty() || apiKey.empty()) return false;
    const std::wstring url = buildDashboardUrl(baseUrl, dashboardId, wideToUtf8);
    const std::string body = buildStationForm(snapshot, apiKey, wideToUtf8);
    unsigned long status = 0;
    std::string reply;
    if (!httpExchange(url, L"POST", kPostTimeoutMs, Redirects::Refuse,
                      L"Content-Type: application/x-www-form-urlencoded\r\n", body, 0, status,
                      reply))
        return false;
    // A dashboard that rejects the post (bad key, unknown ID, server error) has not taken it,
    // nor has one that answers with a redirect: the user has to correct the URL.
    return status >= 200 && status < 300;
}
