// The Poster's loop with the real dashboard requests and the diagnostics log's line for each
// outcome. Win32 only.
#pragma once

#include "posting/poster.h"

// Runs the Poster (runPoster) on the calling thread with the context's post set to the real
// dashboard request, on one WinHTTP session per target that this thread opens at its first
// post and closes when the loop ends. The context's report, when set, gets every result
// first; each is then logged per target: every failure, the first success and a recovery,
// otherwise at most one success a minute.
void runDashboardPoster(PosterContext ctx);
