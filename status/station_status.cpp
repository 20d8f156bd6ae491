#include "status/station_status.h"

#include <chrono>
#include <iterator>

bool operator==(const StationStatus& a, const StationStatus& b) {
    for (const auto field : kStatusTextFields) {
        if (a.*field != b.*field) return false;
    }
    return a.radios == b.radios;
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
        state.liveBehindRadios = false;
        ++state.statusChangeCount;
    }
    notifyStatusChanged(state);
}

namespace {

// A copy into storage kept from earlier records; most fields of a radio record are empty, and
// emptying a text needs no call into the string library.
void copyRecord(StationStatus& to, const StationStatus& from) {
    for (const auto field : kStatusTextFields) {
        if ((from.*field).empty()) {
            (to.*field).clear();
        } else {
            to.*field = from.*field;
        }
    }
    to.radios = from.radios;
}

// Composes the live record from the two lowest-numbered radios still in the table, when the
// table changed since the last time.
void composeFromRadios(StatusState& state) {
    if (!state.liveBehindRadios || state.radioTable.empty()) return;
    state.liveBehindRadios = false;
    auto first = state.radioTable.begin();
    copyRecord(state.live, first->second);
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

void storeRadioUpdate(StatusState& state, int32_t radioNumber, const StationStatus& record,
                      bool hasContestName) {
    {
        std::lock_guard<std::mutex> lock(state.statusMutex);
        if (!record.call.empty()) state.lastCall = record.call;
        if (hasContestName) state.lastContestName = record.contestname;
        const int64_t now = state.clock ? state.clock() : steadyNowNanoseconds();
        copyRecord(state.radioTable[radioNumber], record);
        state.radioLastSeen[radioNumber] = now;
        for (auto it = state.radioLastSeen.begin(); it != state.radioLastSeen.end();) {
            if (it->first != radioNumber && now - it->second > kRadioStaleNanoseconds) {
                state.radioTable.erase(it->first);
                it = state.radioLastSeen.erase(it);
            } else {
                ++it;
            }
        }
        state.liveBehindRadios = true;
        ++state.statusChangeCount;
    }
}

void applyRadioUpdate(StatusState& state, int32_t radioNumber, const StationStatus& record,
                      bool hasContestName) {
    storeRadioUpdate(state, radioNumber, record, hasContestName);
    notifyStatusChanged(state);
}

void storeContactUpdate(StatusState& state, const std::wstring& call,
                        const std::wstring& contestName, const std::wstring& ownCall) {
    {
        std::lock_guard<std::mutex> lock(state.statusMutex);
        composeFromRadios(state);
        state.lastCall = call;
        state.lastContestName = contestName;
        state.live.call = call;
        state.live.contestname = contestName;
        if (!ownCall.empty()) state.live.mycall = ownCall;
        if (state.live.app.empty()) state.live.app = L"N1MM";
        ++state.statusChangeCount;
    }
}

void applyContactUpdate(StatusState& state, const std::wstring& call,
                        const std::wstring& contestName, const std::wstring& ownCall) {
    storeContactUpdate(state, call, contestName, ownCall);
    notifyStatusChanged(state);
}

StatusSnapshot snapshotStatus(StatusState& state) {
    std::lock_guard<std::mutex> lock(state.statusMutex);
    composeFromRadios(state);
    return StatusSnapshot{state.live, state.statusChangeCount};
}

void applyRigUpdate(StatusState& state, const StationStatus& rig) {
    {
        std::lock_guard<std::mutex> lock(state.statusMutex);
        composeFromRadios(state);
        state.live.freq = rig.freq;
        state.live.band = rig.band;
        state.live.mode = rig.mode;
        state.live.radio = rig.radio;
        state.live.app = rig.app;
        if (!rig.mycall.empty()) state.live.mycall = rig.mycall;
        if (!rig.opcall.empty()) state.live.opcall = rig.opcall;
        ++state.statusChangeCount;
    }
    notifyStatusChanged(state);
}
