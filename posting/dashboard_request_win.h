// One form POST of the station status to one dashboard, on a session kept between posts.
// Win32 only.
#pragma once

#include <string>

#include "base/http_client_win.h"
#include "posting/post_attempt.h"
#include "status/station_status.h"

// One dashboard's WinHTTP session, kept by the one thread that posts to it for as long as
// that thread runs, and made anew when the dashboard's URL changes.
struct DashboardSession {
    std::wstring baseUrl;  // the URL the session was opened for
    HttpSession http;
};

// One form POST of a status snapshot to a dashboard on its session. Succeeded (postSucceeded)
// when a 2xx reply arrived; the attempt says what happened, for the label and the log.
PostAttempt postStationUpdate(DashboardSession& session, const StationRecord& snapshot,
                              const std::wstring& baseUrl, const std::wstring& dashboardId,
                              const std::wstring& apiKey);
