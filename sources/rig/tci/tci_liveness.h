// When a TCI client asks a quiet server whether it is still there, and when it counts it gone.
// A server pushes only what changes, and several send no signal readings unless asked (some not
// even then), so a server whose PC went to sleep, or whose link went down without a close,
// would otherwise look connected for ever. Every server answers a query of a VFO with its value:
// the client asks for the followed one after each stretch without any frame, and a server that
// sends nothing at all, answers included, for long enough is lost. Platform-free.
#pragma once

#include <cstdint>
#include <string>

// Without any frame for this long, the client asks; and again after each as long without one.
constexpr uint64_t kTciQueryAfterMilliseconds = 5000;
// Without any frame for this long, the server is lost: three queries have gone unanswered.
constexpr uint64_t kTciLostAfterMilliseconds = 15000;

// Times in milliseconds of one steady clock.
struct TciLiveness {
    uint64_t lastFrame = 0;  // the latest frame, or when following began
    uint64_t lastQuery = 0;  // the latest query since that frame, or the frame itself
};

enum class TciLivenessStep { kWait, kQuery, kLost };

// Following begins, or a frame came: the quiet starts again.
void noteTciFrame(TciLiveness& liveness, uint64_t now);
// A query was due: sent (or left out while the last one is still being sent).
void noteTciQuery(TciLiveness& liveness, uint64_t now);

// What is due now; kLost before kQuery.
TciLivenessStep tciLivenessStep(const TciLiveness& liveness, uint64_t now);
// When the next step falls due, without a frame before it.
uint64_t tciLivenessDue(const TciLiveness& liveness);

// The query every server answers: VFO A of the receiver followed.
std::string tciVfoQuery(int receiver);
