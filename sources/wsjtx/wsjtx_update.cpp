#include "sources/wsjtx/wsjtx_update.h"

#include <cstdint>
#include <limits>

#include "base/number_text.h"
#include "status/band_plan.h"

namespace {

void setWhenNotEmpty(std::optional<std::wstring>& field, const std::wstring& value) {
    if (!value.empty()) field = value;
}

void fromStatus(const WsjtxMessage& m, WsjtxUpdate& u) {
    const WsjtxStatus& s = m.status;
    if (m.has(kStatusDialFrequency) && s.dialFrequency != 0) {
        // A dial beyond the signed range is no radio's; it is shown as the largest the
        // formatter takes rather than wrapped to a negative number.
        constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        const int64_t hertz = static_cast<int64_t>(s.dialFrequency > kLargest ? kLargest : s.dialFrequency);
        std::wstring freq;
        formatMegahertz(hertz, freq);
        u.freq = std::move(freq);
        u.band = bandFromFrequency(hertz);
    }
    if (m.has(kStatusMode)) setWhenNotEmpty(u.mode, s.mode);
    if (m.has(kStatusDxCall)) {
        setWhenNotEmpty(u.call, s.dxCall);
        if (m.has(kStatusTxMessage) && s.txMessage.compare(0, 3, L"CQ ") == 0) {
            u.op_status = L"Is calling";
        } else if (!s.dxCall.empty()) {
            u.op_status = L"Is searching";
        } else {
            u.op_status = std::wstring();
        }
    }
    if (m.has(kStatusDeCall)) setWhenNotEmpty(u.mycall, s.deCall);
    if (m.has(kStatusDeGrid)) setWhenNotEmpty(u.locator, s.deGrid);
    setWhenNotEmpty(u.app, m.id);
    setWhenNotEmpty(u.radio, m.id);
}

}  // namespace

WsjtxUpdate wsjtxUpdateFor(const WsjtxMessage& message) {
    WsjtxUpdate update;
    switch (static_cast<WsjtxType>(message.type)) {
        case WsjtxType::kStatus:
            fromStatus(message, update);
            break;
        case WsjtxType::kQsoLogged:
            if (message.has(kQsoDxCall)) setWhenNotEmpty(update.call, message.qsoLogged.dxCall);
            break;
        case WsjtxType::kHeartbeat: {
            std::wstring line = message.id;
            const std::wstring& version = message.heartbeat.version;
            if (!line.empty() && !version.empty()) line += L' ';
            line += version;
            update.statusLine = std::move(line);
            break;
        }
        case WsjtxType::kClose:
            update.statusLine = L"Closed";
            break;
        default:
            break;
    }
    return update;
}

namespace {

// The station fields an update may set, with the record member each one writes.
struct FieldWrite {
    std::optional<std::wstring> WsjtxUpdate::*value;
    std::wstring StationRecord::*field;
};

constexpr FieldWrite kFieldWrites[] = {
    {&WsjtxUpdate::freq, &StationRecord::freq},       {&WsjtxUpdate::band, &StationRecord::band},
    {&WsjtxUpdate::mode, &StationRecord::mode},       {&WsjtxUpdate::mycall, &StationRecord::mycall},
    {&WsjtxUpdate::locator, &StationRecord::locator}, {&WsjtxUpdate::call, &StationRecord::call},
    {&WsjtxUpdate::op_status, &StationRecord::op_status}, {&WsjtxUpdate::app, &StationRecord::app},
    {&WsjtxUpdate::radio, &StationRecord::radio},
};

}  // namespace

void applyWsjtxUpdate(const WsjtxUpdate& update, StationRecord& record) {
    for (const FieldWrite& w : kFieldWrites) {
        if (update.*w.value) record.*w.field = *(update.*w.value);
    }
}

bool storeWsjtxUpdate(StatusStore& store, const WsjtxUpdate& update, StationRecord& scratch) {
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
