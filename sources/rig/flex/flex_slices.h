// The radio's slices as their status lines leave them, and the one the program follows.
// Platform-free.
#pragma once

#include <cstdint>
#include <string>

#include "sources/rig/flex/flex_message.h"

// More than any radio has (eight at most); a status line about a slice past them is left alone.
constexpr int kFlexMostSlices = 16;

struct FlexSlice {
    bool inUse = false;
    int64_t hertz = 0;  // 0 while no frequency has come
    std::string mode;
    bool tx = false;
    bool active = false;
};

struct FlexSlices {
    FlexSlice slice[kFlexMostSlices];
};

// What the program follows: the frequency and mode of one slice, nothing when none is in use.
struct FlexReading {
    int64_t hertz = 0;
    std::wstring mode;
};

inline bool operator==(const FlexReading& a, const FlexReading& b) {
    return a.hertz == b.hertz && a.mode == b.mode;
}
inline bool operator!=(const FlexReading& a, const FlexReading& b) { return !(a == b); }

// One status line's keys into its slice: a slice it names is in use unless it says in_use=0,
// which forgets the slice; the keys it does not name keep their values.
void applyFlexSliceStatus(FlexSlices& slices, const FlexSliceStatus& status);

// The slice the radio transmits on (tx=1), else the active one, else slice 0; the lowest of
// several alike. -1 when none of them is in use.
int followedFlexSlice(const FlexSlices& slices);

// The followed slice's frequency and mode as the dashboard shows them.
FlexReading flexReadingOf(const FlexSlices& slices);
