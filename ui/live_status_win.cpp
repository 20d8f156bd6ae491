// The live labels: Live Status values, the logger receiver's state and the last-post results.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "status/station_status.h"
#include "sources/logger/logger_state_text.h"
#include "ui/live_text.h"
#include "ui/control_text_win.h"
#include "ui/live_status_win.h"
#include "ui/settings_form_win.h"

void showLiveStatus(const WindowControls& controls, const StationRecord& status) {
    for (int row = 0; row < kLiveRowCount; ++row) {
        setControlText(GetDlgItem(controls.window, kIdLiveValueFirst + row),
                       liveRowText(status, row));
    }
}

void setLoggerStateLabel(const WindowControls& controls, LoggerState state, int port,
                         bool demoSourceOn) {
    // A receiver restarted by a save while the demo source runs still has its datagrams dropped.
    HWND label = GetDlgItem(controls.window, kIdLoggerState);
    if (demoSourceOn) {
        setControlText(label, kDemoSourceLoggerText);
        return;
    }
    const std::wstring address =
        state == kLoggerStopped ? std::wstring() : formLoggerAddress(controls);
    setControlText(label, loggerStateText(state, port, address));
}

void handlePostResult(const WindowControls& controls, WPARAM target, LPARAM outcome,
                      bool apiKeyLost) {
    // Any other number than Corvanta's names the WP dashboard, as the message says.
    const PostTarget which = target == kPostCorvanta ? kPostCorvanta : kPostWp;
    HWND label = GetDlgItem(controls.window, kLastPostLabelIds[which]);
    setControlText(label, lastPostText(outcome == kPostSucceeded, apiKeyLost));
}
