#include "status/station_status.h"

#include <chrono>
#include <iterator>

bool operator==(const StationStatus& a, const StationStatus& b) {
    return a.freq == b.freq && a.band == b.band && a.mode == b.mode && a.mycall == b.mycall &&
           a.opcall == b.opcall && a.radio == b.radio && a.op_status == b.op_status &&
           a.locator == b.locator && a.location == b.location && a.app == b.app &&
           a.call == b.call && a.contestname == b.contestname && a.freq2 == b.freq2 &&
           a.band2 == b.band2 && a.mode2 == b.mode2 && a.radio2 == b.radio2 &&
           a.op_status2 == b.op_status2 && a.radios == b.radios;
}

int64_t steadyNowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void notifyStatusChanged(StatusState& state) {
    if (state.onChanged) state.onChanged();
}

void replaceStatus(StatusState& state, const StationStatus& record) {
    {
        std::lock_guard<std::mutex> lock(state.statusMutex);
        state.live = record;
        ++state.statusChangeCount;
    }
    notifyStatusChanged(state);
}

namespace {

// Composes the live record from the two lowest-numbered radios still in the table.
void composeFromRadios(StatusState& state) {
    auto first = state.radioTable.begin();
    state.live = first->second;
    state.live.call = state.lastCall;
    state.live.contestname = state.lastContestName;
    state.live.radios = state.radioTable.size() >= 2 ? 2 : 1;
    if (state.radioTable.size() >= 2) {
        const StationStatus& second = std::next(first)->second;
        state.live.freq2 = second.freq;
        state.live.band2 = second.band;
        state.live.mode2 = second.mode;
        state.live.radio2 = second.radio;
        state.live.op_status2 = second.op_status;
    }
}

}  // namespace

void applyRadioUpdate(StatusState& state, int32_t radioNumber, const StationStatus& record,
                      bool hasContestName) {
    {
        std::lock_guard<std::mutex> lock(state.statusMutex);
        if (!record.call.empty()) state.lastCall = record.call;
        if (hasContestName) state.lastContestName = record.contestname;
        const int64_t now = state.clock ? state.clock() : steadyNowNanoseconds();
        state.radioTable[radioNumber] = record;
        state.radioLastSeen[radioNumber] = now;
        for (auto it = state.radioLastSeen.begin(); it != state.radioLastSeen.end();) {
            if (it->first != radioNumber && now - it->second > kRadioStaleNanoseconds) {
                state.radioTable.erase(it->first);
                it = state.radioLastSeen.erase(it);
            } else {
                ++it;
            }
        }
        composeFromRadios(state);
        ++state.statusChangeCount;
    }
    notifyStatusChanged(state);
}

void applyContactUpdate(StatusState& state, const std::wstring& call,
                        const std::wstring& contestName, const std::wstring& ownCall) {
    {
        std::lock_guard<std::mutex> lock(state.statusMutex);
        state.lastCall = call;
        state.lastContestName = contestName;
        state.live.call = call;
        state.live.contestname = contestName;
        if (!ownCall.empty()) state.live.mycall = ownCall;
        if (state.live.app.empty()) state.live.app = L"N1MM";
        ++state.statusChangeCount;
    }
    notifyStatusChanged(state);
}

StatusSnapshot snapshotStatus(StatusState& state) {
    std::lock_guard<std::mutex> lock(state.statusMutex);
    return StatusSnapshot{state.live, state.statusChangeCount};
}
