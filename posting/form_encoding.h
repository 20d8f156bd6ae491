// The dashboard form body and request URL, built from a status snapshot.
#pragma once

#include <string>

#include "status/station_status.h"

// Percent encoding for forms: letters, digits and - . _ ~ stay, space becomes +, every other
// byte becomes %XX (uppercase hex).
std::string formEncode(const std::string& bytes);

// Appends "key=value" (with a leading "&" unless the body is empty); empty values are kept.
void appendFormField(std::string& body, const char* key, const std::wstring& value);

// The whole form: 14 fields for one radio, 21 when a second radio is reported.
std::string buildStationForm(const StationRecord& s, const std::wstring& apiKey);

// Base URL without trailing "/" and "\", then "/?station_update=" and the encoded ID. The ID
// is encoded so that it can never add or cut query parameters.
std::wstring buildDashboardUrl(const std::wstring& baseUrl, const std::wstring& dashboardId);
