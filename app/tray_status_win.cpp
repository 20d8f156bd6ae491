/*
 * Keeps the tray tooltip and the posting balloons in step with the station and the dashboards. A
 * change comes in through followTrayTip, which rewrites the tooltip at once or sets a timer for
 * the rest of the gap, and handleTrayTipTimer then does the delayed rewrite. A post's result first
 * updates its dashboard's entry and may raise a balloon, then takes the same path. The newest text
 * is kept in TrayStatus even while no icon is there.
 */
#include "app/tray_status_win.h"

#include <shellapi.h>

#include "app/app_state_win.h"
#include "base/error_text_win.h"
#include "settings/dashboards.h"
#include "system/log_win.h"

namespace {

constexpr UINT_PTR kTrayTipTimer = 2;

// The window and the id 1 together name the icon to the shell, so they must match what addTrayIcon
// registered.
NOTIFYICONDATAW iconData(UINT flags) {
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = appState.mainWindow.load();
    data.uID = 1;
    data.uFlags = flags;
    return data;
}

void showTrayTip() {
    TrayStatus& tray = appState.trayStatus;
    for (PostTarget t : kPostTargets)
        tray.dashboards[t].enabled = dashboardOf(appState.settings, t).enabled;
    const std::wstring tip = trayTipText(copyStatus(appState.statusStore).record, tray.dashboards);
    // Returning before tipShownAt is set means the gap counts from the last real change of text.
    if (tip == tray.tip) return;
    tray.tip = tip;
    tray.tipShownAt = GetTickCount64();
    // Not there yet (or the shell restarted): the add hands over the newest text.
    if (!appState.trayIconAdded) return;
    NOTIFYICONDATAW data = iconData(NIF_TIP);
    lstrcpynW(data.szTip, tip.c_str(), ARRAYSIZE(data.szTip));
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void showBalloon(const BalloonText& balloon) {
    // Without an icon the balloon is dropped, not kept for later.
    if (!appState.trayIconAdded) return;
    NOTIFYICONDATAW data = iconData(NIF_INFO);
    lstrcpynW(data.szInfoTitle, balloon.title.c_str(), ARRAYSIZE(data.szInfoTitle));
    lstrcpynW(data.szInfo, balloon.text.c_str(), ARRAYSIZE(data.szInfo));
    data.dwInfoFlags = balloon.warning ? NIIF_WARNING : NIIF_INFO;
    data.uTimeout = 10000;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

}  // namespace

void followTrayTip() {
    TrayStatus& tray = appState.trayStatus;
    // The waiting timer builds its text from the state at the time it fires, so this change is
    // already covered.
    if (tray.tipTimerSet) return;
    const uint64_t since = GetTickCount64() - tray.tipShownAt;
    if (since >= kTrayTipGapMilliseconds) {
        showTrayTip();
        return;
    }
    // With 300 ms gone since the last change, the timer waits 700 ms. The check above keeps the
    // subtraction from going below zero.
    const UINT wait = static_cast<UINT>(kTrayTipGapMilliseconds - since);
    // If no timer could be set, the flag stays clear and the next change tries again.
    if (SetTimer(appState.mainWindow.load(), kTrayTipTimer, wait, nullptr)) tray.tipTimerSet = true;
}

bool handleTrayTipTimer(WPARAM timerId) {
    if (timerId != kTrayTipTimer) return false;
    // A window timer repeats until it is killed.
    KillTimer(appState.mainWindow.load(), kTrayTipTimer);
    appState.trayStatus.tipTimerSet = false;
    showTrayTip();
    return true;
}

void followPostResult(PostTarget target, const PostAttempt& outcome) {
    TrayStatus& tray = appState.trayStatus;
    DashboardTip& tip = tray.dashboards[target];
    const bool succeeded = postSucceeded(outcome);
    tip.failing = !succeeded;
    // A failed post leaves the time of the last success in place.
    if (succeeded) {
        const LogTime now = localLogTime();
        tip.posted = true;
        tip.hour = now.hour;
        tip.minute = now.minute;
    }
    switch (takePostResult(tray.alerts[target], succeeded, appState.settings.notifyPosting)) {
        case PostAlert::kFailing: {
            PostAttempt described = outcome;
            // The same words as the post's log line: the error code described again here.
            if (!described.replied) described.failure = describeSystemError(described.error);
            showBalloon(postingFailsBalloon(target, tray.alerts[target].failuresInRow,
                                            postFailureReason(described)));
            break;
        }
        case PostAlert::kRecovered:
            showBalloon(postingRecoveredBalloon(target));
            break;
        case PostAlert::kNone:
            break;
    }
    followTrayTip();
}
