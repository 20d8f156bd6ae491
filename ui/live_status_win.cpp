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
    const std::wstring address = state == kUdpStopped ? std::wstring() : readWindowText(appState.udpIpEdit);
    setLabel(appState.udpStateLabel, udpStateText(state, port, address));
}

void handlePostResult(WPARAM target, LPARAM outcome) {
    HWND label = target == kPostCorvanta ? appState.corvantaControls.lastPostLabel
                             : appState.wpControls.lastPostLabel;
    setLabel(label, lastPostText(outcome == kPostSucceeded));
}
