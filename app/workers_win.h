// Start and stop of every worker; all called on the UI thread only.
#pragma once

#include <string>

// The receiver listens on the address and port given, as typed on the UDP page.
void startUdpReceiver(const std::wstring& address, int port);
void stopUdpReceiver();
void startHrdPoller();
void stopHrdPoller();
// Stops the poller, waits for it and starts it again, which connects with the saved settings.
void restartHrdPoller();
void startPoster();
// Hands the Poster a copy of the dashboard targets in Settings; after load and after each save.
void handPosterTargets();
void startDemoSource();
void stopDemoSource();
// Ends every worker and waits for each; used by every way out of the program.
void stopAllWorkers();
void wakePoster();
