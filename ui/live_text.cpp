/*
 * Chooses the wording of the live labels from the values passed in and keeps no state of its own.
 */
#include "ui/live_text.h"

#include "posting/clear_text_url.h"

namespace {

// The row is also the offset from kIdLiveValueFirst in showLiveStatus, so reordering cases moves
// values to other labels. The pointer is into status and valid only as long as it.
const std::wstring* rowField(const StationRecord& status, int row) {
    switch (row) {
        case 0: return &status.freq;
        case 1: return &status.band;
        case 2: return &status.mode;
        case 3: return &status.op_status;
        case 4: return &status.call;
        case 5: return &status.contestname;
        case 6: return &status.mycall;
        case 7: return &status.opcall;
        case 8: return &status.radio;
        case 9: return &status.locator;
        case 10: return &status.location;
        default: return nullptr;
    }
}

}  // namespace

std::wstring liveRowText(const StationRecord& status, int row) {
    // A row outside 0 to 10 gives null and shows the same dash.
    const std::wstring* field = rowField(status, row);
    if (field == nullptr || field->empty()) return L"-";
    return *field;
}

const wchar_t* const kPosterFailedText = L"Error: posting stopped after an internal failure";
const wchar_t* const kNoPostYetText = L"Last post: -";
const wchar_t* const kClearTextKeyWarning = L"Not encrypted: the API key is sent in clear text";

std::wstring clearTextWarningText(const std::wstring& url) {
    return sendsKeyInClearText(url) ? kClearTextKeyWarning : L"";
}

std::wstring lastPostText(bool succeeded, bool apiKeyLost) {
    // Tested first, so a lost key hides even a successful post.
    if (apiKeyLost) return L"API key must be entered again";
    return succeeded ? L"Last post: OK" : L"Last post: FAILED";
}
