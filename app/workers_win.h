// Start and stop of every worker; all called on the UI thread only.
#pragma once

#include "settings/settings.h"
#include "sources/rig/rig_poller_win.h"
#include "sources/logger/logger_receiver_win.h"
#include "sources/wsjtx/wsjtx_receiver_win.h"
#include "system/worker_restart.h"

#include "system/window_messages_win.h"

// The copy of its settings each worker is started with, built from the settings in use.
UdpReceiverSettings udpReceiverSettingsFrom(const Settings& settings);
RigPollerSettings rigPollerSettingsFrom(const Settings& settings);

void startUdpReceiver(const UdpReceiverSettings& settings);
void stopUdpReceiver();
void startRigPoller(const RigPollerSettings& settings);
void stopRigPoller();
// After a Save: the worker stops, starts or starts afresh with its new copy as workerStepFor
// says; gives the step taken. A Save starts a running receiver and poller afresh even when
// their settings did not change: pressing it is the operator's way to reconnect.
WorkerStep followUdpReceiverSettings(bool enabled, const UdpReceiverSettings& next);
WorkerStep followRigPollerSettings(bool enabled, const RigPollerSettings& next);
// The WSJT-X listener: started after load when enabled, followed after each Save like the
// logger receiver (a running one starts afresh), stopped with every worker.
WsjtxReceiverSettings wsjtxReceiverSettingsFrom(const Settings& settings);
void startWsjtxReceiver(const WsjtxReceiverSettings& settings);
void stopWsjtxReceiver();
WorkerStep followWsjtxReceiverSettings(bool enabled, const WsjtxReceiverSettings& next);
void startPoster();
// Hands the Poster a copy of the dashboard targets in Settings; after load and after each save.
void handPosterTargets();
void startDemoSource();
void stopDemoSource();
// Ends every worker and waits for each; used by every way out of the program.
void stopAllWorkers();
void wakePoster();
// Starts an update check; when Windows gives it no thread, the user is told.
void startUpdateCheckOrSay(UpdateTrigger trigger);
