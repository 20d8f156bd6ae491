#pragma once

// Body of the HrdPoller worker thread; runs while appState.hrdPoller.running is set.
void hrdPollerThread();
