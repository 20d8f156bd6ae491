// The one live picture of the station, shared by every source and consumer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct StationStatus {
    std::wstring freq;
    std::wstring band;
    std::wstring mode;
    std::wstring mycall;
    std::wstring opcall;
    std::wstring radio;
    std::wstring op_status;
    std::wstring locator;
    std::wstring location;
    std::wstring app;
    std::wstring call;
    std::wstring contestname;
    std::wstring freq2;
    std::wstring band2;
    std::wstring mode2;
    std::wstring radio2;
    std::wstring op_status2;
    int32_t radios = 1;
};

// Every text field, for the code that treats them all alike.
constexpr std::wstring StationStatus::*kStatusTextFields[] = {
    &StationStatus::freq,     &StationStatus::band,        &StationStatus::mode,
    &StationStatus::mycall,   &StationStatus::opcall,      &StationStatus::radio,
    &StationStatus::op_status, &StationStatus::locator,    &StationStatus::location,
    &StationStatus::app,      &StationStatus::call,        &StationStatus::contestname,
    &StationStatus::freq2,    &StationStatus::band2,       &StationStatus::mode2,
    &StationStatus::radio2,   &StationStatus::op_status2};

bool operator==(const StationStatus& a, const StationStatus& b);
inline bool operator!=(const StationStatus& a, const StationStatus& b) { return !(a == b); }

// Radios that have not reported for longer than this are dropped when another radio reports.
constexpr int64_t kRadioStaleNanoseconds = 90'000'000'000LL;

// The most radios the table holds. Anyone who can reach the UDP port chooses radio numbers,
// so a new radio beyond these replaces the one heard longest ago instead of growing the table,
// and every datagram's work under the status lock stays a walk over this many slots.
constexpr size_t kMaxRadios = 16;

// One radio heard recently. A slot that is not in use keeps its record's storage for the
// next radio that takes it.
struct RadioSlot {
    bool inUse = false;
    int32_t number = 0;
    int64_t lastSeen = 0;
    // Order of hearing, for radios whose clock readings are equal.
    uint64_t heardOrder = 0;
    StationStatus record;
};

struct StatusState {
    std::mutex statusMutex;
    StationStatus live;
    uint64_t statusChangeCount = 0;
    RadioSlot radioSlots[kMaxRadios];
    uint64_t radiosHeard = 0;
    std::wstring lastCall;
    std::wstring lastContestName;
    // The radio table changed since live was composed from it. A burst of radio datagrams
    // then composes live once, when it is next read, instead of once per datagram.
    bool liveBehindRadios = false;

    // Steady clock in nanoseconds; replaceable so the 90 s rule can be tested without waiting.
    std::function<int64_t()> clock;
    // Runs after every update, outside statusMutex (posts to the window, wakes the Poster).
    std::function<void()> onChanged;
};

struct StatusSnapshot {
    StationStatus status;
    uint64_t changeCount = 0;
};

int64_t steadyNowNanoseconds();

void replaceStatus(StatusState& state, const StationStatus& record);
// A radio or contact update, stored without onChanged: a source stores a whole batch and then
// notifies once.
void storeRadioUpdate(StatusState& state, int32_t radioNumber, const StationStatus& record,
                      bool hasContestName);
void storeContactUpdate(StatusState& state, const std::wstring& call,
                        const std::wstring& contestName, const std::wstring& ownCall);
StatusSnapshot snapshotStatus(StatusState& state);
void notifyStatusChanged(StatusState& state);


// A rig-control poll: writes freq, band, mode, radio and app, and mycall and opcall when the
// record has them, over whatever the radio table last composed. Every other field (the logger's
// call and contest above all) stays as the logger last set it.
void applyRigUpdate(StatusState& state, const StationStatus& rig);
