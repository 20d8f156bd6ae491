// Start and stop of every worker; all called on the UI thread only.
#pragma once

#include <string>

#include "system/window_messages_win.h"

// The receiver listens on the address and port given, as typed on the UDP page.
void startUdpReceiver(const std::wstring& address, int port);
void stopUdpReceiver();
void startHrdPoller();
void stopHrdPoller();
// Stops the poller, waits for it and starts it again, which connects with the saved settings.
void restartHrdPoller();
void startPoster();
void startDemoSource();
void stopDemoSource();
// Ends every worker and waits for each; used by every way out of the program.
void stopAllWorkers();
void wakePoster();
// Starts an update check; when Windows gives it no thread, the user is told.
void startUpdateCheckOrSay(UpdateTrigger trigger);
