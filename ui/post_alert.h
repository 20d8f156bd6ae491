// When the tray tells of a dashboard that cannot be posted to: once its posts failed a few times
// in a row, and once more when one succeeds again. Platform-free.
#pragma once

// Posts that fail in a row before the tray says so: one failure is often a passing glitch.
constexpr int kFailuresBeforeAlert = 3;

enum class PostAlert { kNone, kFailing, kRecovered };

// One dashboard's run of results, kept by the window.
struct PostAlertState {
    int failuresInRow = 0;
    bool failingShown = false;  // the failing balloon was shown and no recovery since
};

// Takes one post's result; says which balloon, if any, to show now. With notify off nothing is
// shown, and a failure run not yet told of is told at its next failure once notify is on again.
PostAlert takePostResult(PostAlertState& state, bool succeeded, bool notify);
