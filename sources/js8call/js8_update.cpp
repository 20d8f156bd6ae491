#include "sources/js8call/js8_update.h"

#include <cstdint>

#include "base/number_text.h"
#include "status/band_plan.h"

namespace {

void fromDial(const Js8Message& m, Js8Update& u) {
    // A status without a dial is no frequency report (JS8Call also answers a request for its
    // status text with this type).
    if (!m.dial.has) return;
    u.mode = kJs8Mode;
    u.app = kJs8App;
    u.radio = kJs8App;
    if (m.dial.value <= 0) return;
    std::wstring freq;
    formatMegahertz(m.dial.value, freq);
    u.freq = std::move(freq);
    std::wstring band = bandFromFrequency(m.dial.value);
    // A frequency in no band reads as the plan names such frequencies (as -1 Hz is), unless
    // JS8Call named its band.
    if (!m.band.empty() && band == bandFromFrequency(-1)) band = m.band;
    u.band = std::move(band);
}

}  // namespace

Js8Update js8UpdateFor(const Js8Message& message) {
    Js8Update update;
    switch (message.type) {
        case Js8Type::kStationStatus:
        case Js8Type::kRigFreq:
            fromDial(message, update);
            break;
        case Js8Type::kLogQso:
            if (!message.call.empty()) update.call = message.call;
            break;
        case Js8Type::kPing:
        case Js8Type::kOther:
            break;
    }
    return update;
}

namespace {

// The station fields an update may set, with the record member each one writes.
struct FieldWrite {
    std::optional<std::wstring> Js8Update::*value;
    std::wstring StationRecord::*field;
};

constexpr FieldWrite kFieldWrites[] = {
    {&Js8Update::freq, &StationRecord::freq},   {&Js8Update::band, &StationRecord::band},
    {&Js8Update::mode, &StationRecord::mode},   {&Js8Update::app, &StationRecord::app},
    {&Js8Update::radio, &StationRecord::radio}, {&Js8Update::call, &StationRecord::call},
};

}  // namespace

void applyJs8Update(const Js8Update& update, StationRecord& record) {
    for (const FieldWrite& w : kFieldWrites) {
        if (update.*w.value) record.*w.field = *(update.*w.value);
    }
}

bool storeJs8Update(StatusStore& store, const Js8Update& update, StationRecord& scratch) {
    uint32_t fields = 0;
    for (const FieldWrite& w : kFieldWrites) {
        if (!(update.*w.value)) continue;
        scratch.*w.field = *(update.*w.value);
        fields |= statusFieldBit(w.field);
    }
    if (fields == 0) return false;
    storeFieldWrites(store, scratch, fields);
    return true;
}
