#include "ui/post_alert.h"

PostAlert takePostResult(PostAlertState& state, bool succeeded, bool notify) {
    if (succeeded) {
        state.failuresInRow = 0;
        if (!state.failingShown) return PostAlert::kNone;
        state.failingShown = false;
        return notify ? PostAlert::kRecovered : PostAlert::kNone;
    }
    // Saturates: days of failures must not wrap round to a count below the threshold.
    if (state.failuresInRow < kFailuresBeforeAlert) ++state.failuresInRow;
    if (state.failuresInRow < kFailuresBeforeAlert || state.failingShown || !notify)
        return PostAlert::kNone;
    state.failingShown = true;
    return PostAlert::kFailing;
}
