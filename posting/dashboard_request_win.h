#pragma once

#include <string>

#include "status/station_status.h"

// One form POST of a status snapshot to a dashboard; true when a 2xx reply arrived.
bool postStationUpdate(const StationStatus& snapshot, const std::wstring& baseUrl,
                       const std::wstring& dashboardId, const std::wstring& apiKey);
