// Start and stop of every worker; all called on the UI thread only.
#pragma once

#include <windows.h>

void startUdpReceiver();
void stopUdpReceiver();
void startHrdPoller();
void stopHrdPoller();
void startPoster();
void stopPoster();
void startDemoSource();
void stopDemoSource();
void startUpdateCheck(bool manual);
void wakePoster();
void confirmExit(HWND owner);
