// The live labels: Live Status values, the UDP receiver's state and the last-post results.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "app/app_state_win.h"
#include "status/station_status.h"
#include "ui/live_text.h"
#include "ui/ui_win.h"

namespace {

void setLabel(HWND label, const std::wstring& text) {
    if (label != nullptr) SetWindowTextW(label, text.c_str());
}

}  // namespace

void refreshLiveStatus() {
    // The copy is taken under statusMutex; the labels are painted without holding it.
    const StationStatus status = snapshotStatus(appState.status).status;
    for (int row = 0; row < kLiveRowCount; ++row) {
        setLabel(appState.liveValueLabels[row], liveRowText(status, row));
    }
}

void setUdpStateLabel(UdpState state, int port) {
    // A receiver restarted by a save while test mode runs still has its datagrams dropped.
    if (appState.demoSource.running.load()) {
        setLabel(appState.udpStateLabel, kTestModeUdpText);
        return;
    }
    const std::wstring address = state == kUdpStopped ? std::wstring() : readWindowText(appState.udpIpEdit);
    setLabel(appState.udpStateLabel, udpStateText(state, port, address));
}

void handlePostResult(WPARAM target, LPARAM outcome) {
    HWND label = target == kPostCorvanta ? appState.corvantaControls.lastPostLabel
                             : appState.wpControls.lastPostLabel;
    // Only the UI thread writes Settings, so reading it here needs no lock.
    const DashboardTarget& saved =
        target == kPostCorvanta ? appState.settings.corvanta : appState.settings.wp;
    setLabel(label, lastPostText(outcome == kPostSucceeded, saved.apiKeyLost));
}
