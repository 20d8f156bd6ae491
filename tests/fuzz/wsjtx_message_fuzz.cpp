// Arbitrary bytes as a WSJT-X datagram: the reader, then what the message would change.
#include "sources/wsjtx/wsjtx_message.h"
#include "sources/wsjtx/wsjtx_update.h"
#include "status/field_limit.h"
#include "tests/support/qt_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

uint32_t fieldsOf(uint32_t type) {
    switch (static_cast<WsjtxType>(type)) {
        case WsjtxType::kHeartbeat:
            return kHeartbeatFieldCount;
        case WsjtxType::kStatus:
            return kStatusFieldCount;
        case WsjtxType::kQsoLogged:
            return kQsoFieldCount;
        default:
            return 0;
    }
}

uint32_t oldestLayoutOf(uint32_t type) {
    if (type == static_cast<uint32_t>(WsjtxType::kStatus)) return kStatusTransmitting + 1;
    if (type == static_cast<uint32_t>(WsjtxType::kQsoLogged)) return kQsoName + 1;
    return 0;
}

void checkLimit(const std::wstring& text) {
    if (text.size() > kFieldUnitLimit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    WsjtxMessage message;
    if (!decodeWsjtxMessage(bytes, size, message)) return 0;
    if (size < 16 || message.schema < kWsjtxOldestSchema || message.schema > kWsjtxNewestSchema) std::abort();
    if (message.fieldCount > fieldsOf(message.type)) std::abort();
    if (message.fieldCount < oldestLayoutOf(message.type)) std::abort();
    for (const std::wstring* text :
         {&message.id, &message.heartbeat.version, &message.status.mode, &message.status.dxCall,
          &message.status.deCall, &message.status.deGrid, &message.status.txMessage, &message.qsoLogged.dxCall,
          &message.qsoLogged.propagationMode}) {
        checkLimit(*text);
    }

    // Written back and read again, the message must come out the same: every field was read
    // from where the layout puts it.
    const std::string again = encodeWsjtxMessage(message).bytes;
    WsjtxMessage second;
    if (!decodeWsjtxMessage(again.data(), again.size(), second)) std::abort();
    if (encodeWsjtxMessage(second).bytes != again) std::abort();

    // What it changes: only texts within the limit, and nothing at all from another type.
    const WsjtxUpdate update = wsjtxUpdateFor(message);
    StationRecord record;
    applyWsjtxUpdate(update, record);
    for (const auto field : kStatusTextFields) checkLimit(record.*field);
    const bool stationType = message.type == static_cast<uint32_t>(WsjtxType::kStatus) ||
                             message.type == static_cast<uint32_t>(WsjtxType::kQsoLogged);
    if (!stationType && update.changesStation()) std::abort();
    return 0;
}
