// Texts of the live labels (Live Status rows, the posts, the WP warning), kept apart from the
// window so that they can be checked natively. Each source's state texts are beside it in sources/.
#pragma once

#include <string>

#include "status/station_status.h"
#include "system/worker_states.h"

// The value label text of one Live Status row (0..10): the field as stored, "-" when empty.
std::wstring liveRowText(const StationRecord& status, int row);

// Both "Last post" labels once the Poster stopped after an internal failure.
extern const wchar_t* const kPosterFailedText;

// A target's "Last post" label before its first post.
extern const wchar_t* const kNoPostYetText;
// The WP page's warning line for the URL as typed: the warning while it is plain http to a
// host off this PC, otherwise empty.
extern const wchar_t* const kClearTextKeyWarning;
std::wstring clearTextWarningText(const std::wstring& url);
// The label after a post; a target whose protected key did not load here says so instead,
// until a key is saved.
std::wstring lastPostText(bool succeeded, bool apiKeyLost = false);
