// The two workers that are no source, the dashboard Poster and the update check, and the stop of
// every worker at the way out. All called on the UI thread only.
#pragma once

#include "system/window_messages_win.h"

void startPoster();
// Hands the Poster a copy of the dashboard targets in Settings, and the log the keys it hides;
// after load and after each save.
void handPosterTargets();
// Ends every source, then the Poster, and waits for each; used by every way out of the program.
void stopAllWorkers();
void wakePoster();
// Starts an update check; when Windows gives it no thread, the user is told.
void startUpdateCheckOrSay(UpdateTrigger trigger);
