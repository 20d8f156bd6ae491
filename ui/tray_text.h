// The tray icon's texts: its tooltip, which tells the station's state and how each dashboard is
// doing, and the balloons that say posting to a dashboard failed or works again. Platform-free.
#pragma once

#include <cstddef>
#include <string>

#include "status/station_status.h"
#include "system/worker_states.h"

// The shell keeps 128 UTF-16 units of a tooltip, its terminator among them; a balloon 64 of its
// title and 256 of its text.
constexpr size_t kTrayTipUnits = 127;
constexpr size_t kBalloonTitleUnits = 63;
constexpr size_t kBalloonTextUnits = 255;
// A field from outside (frequency, mode, call) is cut to this many units in the tooltip, so
// that an odd long one cannot push the dashboards out of it.
constexpr size_t kTrayFieldUnits = 20;

// Each dashboard's name in the tooltip, by PostTarget.
inline constexpr const wchar_t* kDashboardShortNames[kPostTargetCount] = {L"Corvanta", L"WP"};

// The text cut to at most units UTF-16 units, never between the two halves of a surrogate pair
// (the high half is dropped with its low half).
std::wstring fitUtf16(const std::wstring& text, size_t units);

// What the tooltip says of one dashboard. hour and minute: local time of its last successful
// post, when posted.
struct DashboardTip {
    bool enabled = false;
    bool posted = false;   // a post succeeded since start
    bool failing = false;  // its last post failed
    int hour = 0;
    int minute = 0;
};

// "Vantrel", then the frequency and mode, the last call worked when there is one, and each
// enabled dashboard with the time of its last successful post or "failing"; one item a line,
// at most kTrayTipUnits units.
std::wstring trayTipText(const StationRecord& status,
                         const DashboardTip (&dashboards)[kPostTargetCount]);

// What a balloon says: its title, its text, and whether it warns.
struct BalloonText {
    std::wstring title;
    std::wstring text;
    bool warning = false;
};

// The balloon after failuresInRow posts to the target failed in a row, the last for reason
// (UTF-8, as its log line gives it).
BalloonText postingFailsBalloon(PostTarget target, int failuresInRow, const std::string& reason);
// The balloon once a post to the target succeeded again.
BalloonText postingRecoveredBalloon(PostTarget target);
