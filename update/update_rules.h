// Texts and decisions of the update check that need no platform call.
#pragma once

#include <string>

#include "update/version.h"

// The page "Download now" opens: the service base URL alone when the reply had no url,
// otherwise the base URL joined to it with exactly the one slash the url may already start with.
std::wstring downloadTarget(const std::wstring& baseUrl, const std::wstring& latestUrl);

// The update dialog's content text for the newest version.
std::wstring updateDialogContent(const std::wstring& latestVersion);

// The Help page's update label after a check.
std::wstring updateStatusText(int result, const std::wstring& latestVersion);

// An automatic check stays quiet about the version the user asked not to be reminded of;
// a manual check always offers it.
bool updateDialogWanted(bool manual, const std::wstring& latestVersion,
                        const std::wstring& skippedVersion);

// The local date as eight digits, year, month and day ("20240305").
std::wstring dateStamp(unsigned year, unsigned month, unsigned day);

// The log's line for one finished check. failure describes the network error when no reply came.
std::string updateCheckLogLine(bool manual, int result, const std::string& version,
                               const std::string& failure);
