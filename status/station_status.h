// The one live picture of the station, shared by every source and consumer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct StationRecord {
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
constexpr std::wstring StationRecord::*kStatusTextFields[] = {
    &StationRecord::freq,     &StationRecord::band,        &StationRecord::mode,
    &StationRecord::mycall,   &StationRecord::opcall,      &StationRecord::radio,
    &StationRecord::op_status, &StationRecord::locator,    &StationRecord::location,
    &StationRecord::app,      &StationRecord::call,        &StationRecord::contestname,
    &StationRecord::freq2,    &StationRecord::band2,       &StationRecord::mode2,
    &StationRecord::radio2,   &StationRecord::op_status2};

bool operator==(const StationRecord& a, const StationRecord& b);
inline bool operator!=(const StationRecord& a, const StationRecord& b) { return !(a == b); }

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
    StationRecord record;
};

struct StatusStore {
    std::mutex statusMutex;
    StationRecord live;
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

// A copy of the composed record, taken under the store's lock, with the count of changes it has
// seen (0: nothing ever arrived).
struct StatusCopy {
    StationRecord record;
    uint64_t changeCount = 0;
};

int64_t steadyNowNanoseconds();

void replaceStatus(StatusStore& state, const StationRecord& record);
// A radio or contact update, stored without onChanged: a source stores a whole batch and then
// notifies once.
void storeRadioUpdate(StatusStore& state, int32_t radioNumber, const StationRecord& record,
                      bool hasContestName);
void storeContactUpdate(StatusStore& state, const std::wstring& call,
                        const std::wstring& contestName, const std::wstring& ownCall);
StatusCopy copyStatus(StatusStore& state);
void notifyStatusChanged(StatusStore& state);


// A rig-control poll: writes freq, band, mode, radio and app, and mycall and opcall when the
// record has them, over whatever the radio table last composed. Every other field (the logger's
// call and contest above all) stays as the logger last set it.
void applyRigUpdate(StatusStore& state, const StationRecord& rig);

// The bit of a text field in a set of fields: 1 << its place in kStatusTextFields.
uint32_t statusFieldBit(std::wstring StationRecord::*field);

// A source that knows only some fields (WSJT-X): each field whose bit is in fields takes its value
// from values, over whatever the radio table last composed; every other field keeps what its
// last writer set. A call (or contest name) written is the newest, so a radio datagram composed
// later carries it on as it does a logged contact's. Stored without onChanged, like storeRadioUpdate.
void storeFieldWrites(StatusStore& state, const StationRecord& values, uint32_t fields);
