#include "status/station_status.h"

#include <algorithm>
#include <chrono>

bool operator==(const StationRecord& a, const StationRecord& b) {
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

void notifyStatusChanged(StatusStore& state) {
    if (state.onChanged) state.onChanged();
}

void replaceStatus(StatusStore& state, const StationRecord& record) {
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
void copyRecord(StationRecord& to, const StationRecord& from) {
    for (const auto field : kStatusTextFields) {
        if ((from.*field).empty()) {
            (to.*field).clear();
        } else {
            to.*field = from.*field;
        }
    }
    to.radios = from.radios;
}

// The two lowest-numbered radios in the table, null where there is none.
void lowestTwoRadios(const StatusStore& state, const RadioSlot*& first, const RadioSlot*& second) {
    first = nullptr;
    second = nullptr;
    for (const RadioSlot& slot : state.radioSlots) {
        if (!slot.inUse) continue;
        if (first == nullptr || slot.number < first->number) {
            second = first;
            first = &slot;
        } else if (second == nullptr || slot.number < second->number) {
            second = &slot;
        }
    }
}

// Composes the live record from the two lowest-numbered radios still in the table, when the
// table changed since the last time.
void composeFromRadios(StatusStore& state) {
    if (!state.liveBehindRadios) return;
    const RadioSlot* first = nullptr;
    const RadioSlot* second = nullptr;
    lowestTwoRadios(state, first, second);
    if (first == nullptr) return;
    state.liveBehindRadios = false;
    copyRecord(state.live, first->record);
    state.live.call = state.lastCall;
    state.live.contestname = state.lastContestName;
    state.live.radios = second != nullptr ? 2 : 1;
    if (second != nullptr) {
        state.live.freq2 = second->record.freq;
        state.live.band2 = second->record.band;
        state.live.mode2 = second->record.mode;
        state.live.radio2 = second->record.radio;
        state.live.op_status2 = second->record.op_status;
    }
}

bool heardBefore(const RadioSlot& a, const RadioSlot& b) {
    return a.lastSeen < b.lastSeen || (a.lastSeen == b.lastSeen && a.heardOrder < b.heardOrder);
}

// The slot for this radio: its own, else a free one, else the one of the radio heard longest
// ago, which it replaces. Radios silent for longer than the stale limit are dropped first, so
// a full table of radios long gone never costs a live one its place.
RadioSlot& slotForRadio(StatusStore& state, int32_t radioNumber, int64_t now) {
    RadioSlot* own = nullptr;
    RadioSlot* free = nullptr;
    RadioSlot* oldest = nullptr;
    for (RadioSlot& slot : state.radioSlots) {
        if (slot.inUse && slot.number == radioNumber) {
            own = &slot;
            continue;
        }
        if (slot.inUse && now - slot.lastSeen > kRadioStaleNanoseconds) slot.inUse = false;
        if (!slot.inUse) {
            if (free == nullptr) free = &slot;
        } else if (oldest == nullptr || heardBefore(slot, *oldest)) {
            oldest = &slot;
        }
    }
    if (own != nullptr) return *own;
    RadioSlot& slot = free != nullptr ? *free : *oldest;
    slot.inUse = true;
    slot.number = radioNumber;
    return slot;
}

}  // namespace

void storeRadioUpdate(StatusStore& state, int32_t radioNumber, const StationRecord& record,
                      bool hasContestName) {
    {
        std::lock_guard<std::mutex> lock(state.statusMutex);
        if (!record.call.empty()) state.lastCall = record.call;
        if (hasContestName) state.lastContestName = record.contestname;
        const int64_t now = state.clock ? state.clock() : steadyNowNanoseconds();
        RadioSlot& slot = slotForRadio(state, radioNumber, now);
        copyRecord(slot.record, record);
        slot.lastSeen = now;
        slot.heardOrder = ++state.radiosHeard;
        state.liveBehindRadios = true;
        ++state.statusChangeCount;
    }
}

void storeContactUpdate(StatusStore& state, const std::wstring& call,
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

StatusCopy copyStatus(StatusStore& state) {
    std::lock_guard<std::mutex> lock(state.statusMutex);
    composeFromRadios(state);
    return StatusCopy{state.live, state.statusChangeCount};
}

void applyRigUpdate(StatusStore& state, const StationRecord& rig) {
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

static_assert(sizeof kStatusTextFields / sizeof kStatusTextFields[0] <= 32,
              "a set of fields is one bit a field in 32");

uint32_t statusFieldBit(std::wstring StationRecord::*field) {
    uint32_t bit = 1;
    for (const auto known : kStatusTextFields) {
        if (known == field) return bit;
        bit <<= 1;
    }
    return 0;
}

void storeFieldWrites(StatusStore& state, const StationRecord& values, uint32_t fields) {
    std::lock_guard<std::mutex> lock(state.statusMutex);
    composeFromRadios(state);
    uint32_t bit = 1;
    for (const auto field : kStatusTextFields) {
        if ((fields & bit) != 0) state.live.*field = values.*field;
        bit <<= 1;
    }
    if ((fields & statusFieldBit(&StationRecord::call)) != 0) state.lastCall = values.call;
    if ((fields & statusFieldBit(&StationRecord::contestname)) != 0)
        state.lastContestName = values.contestname;
    ++state.statusChangeCount;
}
