// The Poster's post and report with the diagnostics log's line for each outcome. Win32 only.
#pragma once

#include "posting/poster.h"

// Sets the context's post to the real dashboard request and wraps its report so that each
// outcome is logged per target: every failure, the first success and a recovery, otherwise at
// most one success a minute. Call after the report is set.
void useLoggedPosts(PosterContext& ctx);
