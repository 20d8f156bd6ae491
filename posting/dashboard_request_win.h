#pragma once

#include <string>

#include "posting/post_attempt.h"
#include "status/station_status.h"

// One form POST of a status snapshot to a dashboard; true when a 2xx reply arrived. The
// outcome, when asked for, says what happened for the log.
bool postStationUpdate(const StationStatus& snapshot, const std::wstring& baseUrl,
                       const std::wstring& dashboardId, const std::wstring& apiKey,
                       PostAttempt* outcome = nullptr);
