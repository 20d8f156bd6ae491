/*
 * Folds each status line into the table entry of the slice it names, then picks one slice and
 * turns it into a reading. The choice is made again from the table at each call.
 */
#include "sources/rig/flex/flex_slices.h"

#include "sources/rig/flex/flex_mode.h"

void applyFlexSliceStatus(FlexSlices& slices, const FlexSliceStatus& status) {
    // The index is used directly as an array subscript, so both ends are checked: 0 to 15 pass.
    if (status.index < 0 || status.index >= kFlexMostSlices) return;
    FlexSlice& slice = slices.slice[status.index];
    if (status.inUse.present && !status.inUse.value) {
        // Gone: a slice made again under the same number starts afresh.
        slice = FlexSlice();
        return;
    }
    slice.inUse = true;
    if (status.hertz.present) slice.hertz = status.hertz.value;
    if (status.mode.present) slice.mode = status.mode.value;
    if (status.tx.present) slice.tx = status.tx.value;
    if (status.active.present) slice.active = status.active.value;
}

int followedFlexSlice(const FlexSlices& slices) {
    for (int i = 0; i < kFlexMostSlices; ++i) {
        if (slices.slice[i].inUse && slices.slice[i].tx) return i;
    }
    // Reached only after the whole table held no transmitting slice, so tx on slice 3 beats active
    // on slice 0.
    for (int i = 0; i < kFlexMostSlices; ++i) {
        if (slices.slice[i].inUse && slices.slice[i].active) return i;
    }
    return slices.slice[0].inUse ? 0 : -1;
}

FlexReading flexReadingOf(const FlexSlices& slices) {
    FlexReading reading;
    const int followed = followedFlexSlice(slices);
    if (followed < 0) return reading;
    const FlexSlice& slice = slices.slice[followed];
    reading.hertz = slice.hertz;
    reading.mode = flexModeText(slice.mode);
    return reading;
}
