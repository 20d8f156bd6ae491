#include "sources/wsjtx_update.h"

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

void applyWsjtxUpdate(const WsjtxUpdate& update, StationRecord& record) {
    const struct {
        const std::optional<std::wstring>& value;
        std::wstring StationRecord::*field;
    } writes[] = {
        {update.freq, &StationRecord::freq},       {update.band, &StationRecord::band},
        {update.mode, &StationRecord::mode},       {update.mycall, &StationRecord::mycall},
        {update.locator, &StationRecord::locator}, {update.call, &StationRecord::call},
        {update.op_status, &StationRecord::op_status}, {update.app, &StationRecord::app},
        {update.radio, &StationRecord::radio},
    };
    for (const auto& w : writes) {
        if (w.value) record.*w.field = *w.value;
    }
}
