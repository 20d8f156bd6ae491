/*
 * Derives the client's next step from two times, the last frame's and the last query's, which the
 * caller must note as they happen.
 */
#include "sources/rig/tci/tci_liveness.h"

#include <algorithm>

void noteTciFrame(TciLiveness& liveness, uint64_t now) {
    liveness.lastFrame = now;
    liveness.lastQuery = now;
}

void noteTciQuery(TciLiveness& liveness, uint64_t now) { liveness.lastQuery = now; }

TciLivenessStep tciLivenessStep(const TciLiveness& liveness, uint64_t now) {
    // With a frame at 0 and a query at 10000, both steps fall due at 15000, so the loss is tested
    // first.
    if (now >= liveness.lastFrame + kTciLostAfterMilliseconds) return TciLivenessStep::kLost;
    if (now >= liveness.lastQuery + kTciQueryAfterMilliseconds) return TciLivenessStep::kQuery;
    return TciLivenessStep::kWait;
}

uint64_t tciLivenessDue(const TciLiveness& liveness) {
    return std::min(liveness.lastQuery + kTciQueryAfterMilliseconds,
                    liveness.lastFrame + kTciLostAfterMilliseconds);
}

std::string tciVfoQuery(int receiver) { return "vfo:" + std::to_string(receiver) + ",0;"; }
