/*
 * Decodes one datagram from front to back into a message whose storage is used again for the next
 * one. decodeWsjtxMessage checks the header, reads the id and hands the rest to the reader for the
 * type, which first resets its part of the message and then names its fields in wire order.
 * FieldWalk decides for each field whether it is read, whether the datagram ended early but
 * validly, or whether it is broken, while StreamReader does the bounds checks and moves the
 * cursor. The stream carries no field tags, so one read of the wrong width would shift whatever
 * follows.
 */
#include "sources/wsjtx/wsjtx_message.h"

#include <initializer_list>
#include <string_view>

#include "base/text_convert.h"
#include "status/field_limit.h"

namespace {

// The length Qt writes for a null text, with no bytes after it; an empty text has length 0.
constexpr uint32_t kNullLength = 0xFFFFFFFFu;

// A cursor over the datagram. Every read checks the bytes it needs against the end first, so
// no length from the datagram ever reaches past it or sizes anything beyond it.
struct StreamReader {
    const unsigned char* at;
    const unsigned char* end;

    // The reads never move at past end, so the difference is not negative and the cast keeps its
    // value.
    size_t left() const { return static_cast<size_t>(end - at); }
    bool atEnd() const { return at == end; }

    bool readU8(uint8_t& value) {
        if (left() < 1) return false;
        value = *at++;
        return true;
    }
    bool readU32(uint32_t& value) {
        if (left() < 4) return false;
        // Widened to uint32_t before shifting, since a byte promoted to int could be shifted into
        // the sign bit. The bytes AD BC CB DA give 0xADBCCBDA, whatever the byte order of the
        // machine.
        value = (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
        at += 4;
        return true;
    }
    bool readU64(uint64_t& value) {
        uint32_t high = 0;
        uint32_t low = 0;
        // Asking for all 8 bytes first means a value that is cut short leaves the cursor where it
        // was.
        if (left() < 8 || !readU32(high) || !readU32(low)) return false;
        value = (uint64_t{high} << 32) | low;
        return true;
    }
    // Qt reads any byte but 0 as true.
    bool readBool(bool& value) {
        uint8_t byte = 0;
        if (!readU8(byte)) return false;
        value = byte != 0;
        return true;
    }
    bool readText(std::wstring& out, bool& isNull) {
        uint32_t length = 0;
        if (!readU32(length)) return false;
        // Must come before the length check, which this marker would fail as a length of about 4
        // GB.
        if (length == kNullLength) {
            out.clear();
            isNull = true;
            return true;
        }
        // Compared with what is left rather than added to at, since a huge length could carry the
        // pointer sum out of range.
        if (length > left()) return false;
        const std::string_view bytes(reinterpret_cast<const char*>(at), length);
        utf8ToWideInto(bytes, out, kFieldUnitLimit);
        // Steps over the full length even when the text was cut at kFieldUnitLimit, otherwise the
        // next field would start inside this one.
        at += length;
        isNull = false;
        return true;
    }
    // A time zone by name (basis 3) has a layout of its own that senders avoid; it is not read.
    bool readDateTime(WsjtxDateTime& value) {
        uint64_t day = 0;
        if (!readU64(day) || !readU32(value.milliseconds) || !readU8(value.timeBasis)) return false;
        value.julianDay = static_cast<int64_t>(day);
        value.offsetSeconds = 0;
        if (value.timeBasis == 2) {
            uint32_t offset = 0;
            if (!readU32(offset)) return false;
            // The offset is signed but travels as 32 raw bits: 0xFFFFF1F0 becomes -3600, one hour
            // behind UTC.
            value.offsetSeconds = static_cast<int32_t>(offset);
            return true;
        }
        // Local time and UTC have nothing more to read. Any basis above 2 fails the whole message,
        // because the start of the next field would be unknown.
        return value.timeBasis < 2;
    }
};

// Walks a type's fields in order. A datagram may end cleanly before any field from minimum on;
// it may not end inside one.
struct FieldWalk {
    StreamReader& in;
    WsjtxMessage& out;
    uint32_t minimum;
    bool failed = false;
    bool ended = false;

    // True when the field is to be read now.
    bool next(uint32_t field) {
        // Both flags stick, so the readers can list their fields without checking after each one,
        // and the fields not reached keep their defaults.
        if (failed || ended) return false;
        // At the end but before minimum, the field is still read; the read fails for want of bytes
        // and marks the walk failed.
        if (in.atEnd() && field >= minimum) {
            ended = true;
            return false;
        }
        return true;
    }
    void done(uint32_t field, bool ok) {
        if (!ok) {
            failed = true;
            return;
        }
        // Fields are walked from 0 without gaps, so the last index read plus one is the count. A
        // field that failed is not counted.
        out.fieldCount = field + 1;
    }
    void text(uint32_t field, std::wstring& value) {
        if (!next(field)) return;
        bool isNull = false;
        const bool ok = in.readText(value, isNull);
        // One bit per field in a 32-bit mask, so a text field's index must stay below 32; the
        // highest one now is kStatusTxMessage, 20.
        if (ok && isNull) out.nullTexts |= 1u << field;
        done(field, ok);
    }
    void u8(uint32_t field, uint8_t& value) {
        if (next(field)) done(field, in.readU8(value));
    }
    void u32(uint32_t field, uint32_t& value) {
        if (next(field)) done(field, in.readU32(value));
    }
    void u64(uint32_t field, uint64_t& value) {
        if (next(field)) done(field, in.readU64(value));
    }
    void boolean(uint32_t field, bool& value) {
        if (next(field)) done(field, in.readBool(value));
    }
    void dateTime(uint32_t field, WsjtxDateTime& value) {
        if (next(field)) done(field, in.readDateTime(value));
    }
};

// Fields a datagram does not reach read as their defaults; the texts keep their storage for
// the next datagram.
void clearStatus(WsjtxStatus& s) {
    // A field added to WsjtxStatus needs its reset here too, or a shorter datagram would show the
    // value of the one before.
    for (std::wstring* text : {&s.mode, &s.dxCall, &s.report, &s.txMode, &s.deCall, &s.deGrid, &s.dxGrid,
                               &s.subMode, &s.configurationName, &s.txMessage}) {
        text->clear();
    }
    s.dialFrequency = 0;
    s.txEnabled = s.transmitting = s.decoding = s.txWatchdog = s.fastMode = false;
    s.rxDf = s.txDf = s.frequencyTolerance = s.trPeriod = 0;
    s.specialOperationMode = 0;
}

void clearQsoLogged(WsjtxQsoLogged& q) {
    for (std::wstring* text : {&q.dxCall, &q.dxGrid, &q.mode, &q.reportSent, &q.reportReceived, &q.txPower,
                               &q.comments, &q.name, &q.operatorCall, &q.myCall, &q.myGrid, &q.exchangeSent,
                               &q.exchangeReceived, &q.propagationMode}) {
        text->clear();
    }
    q.timeOff = WsjtxDateTime{};
    q.timeOn = WsjtxDateTime{};
    q.txFrequency = 0;
}

bool readHeartbeat(StreamReader& in, WsjtxMessage& out) {
    WsjtxHeartbeat& h = out.heartbeat;
    // The oldest senders had no maximum schema; the format says to take 2 then.
    h.maximumSchema = kWsjtxOldestSchema;
    h.version.clear();
    h.revision.clear();
    // With minimum 0 a Heartbeat may stop right after the id and still count, with fieldCount 0.
    FieldWalk walk{in, out, 0};
    walk.u32(kHeartbeatMaximumSchema, h.maximumSchema);
    walk.text(kHeartbeatVersion, h.version);
    walk.text(kHeartbeatRevision, h.revision);
    return !walk.failed;
}

bool readStatus(StreamReader& in, WsjtxMessage& out) {
    WsjtxStatus& s = out.status;
    clearStatus(s);
    // kStatusTransmitting is field 6, so minimum is 7: a datagram that stops right after it is
    // accepted with fieldCount 7, while one that stops after kStatusTxEnabled is refused.
    FieldWalk walk{in, out, kStatusTransmitting + 1};
    walk.u64(kStatusDialFrequency, s.dialFrequency);
    walk.text(kStatusMode, s.mode);
    walk.text(kStatusDxCall, s.dxCall);
    walk.text(kStatusReport, s.report);
    walk.text(kStatusTxMode, s.txMode);
    walk.boolean(kStatusTxEnabled, s.txEnabled);
    walk.boolean(kStatusTransmitting, s.transmitting);
    walk.boolean(kStatusDecoding, s.decoding);
    walk.u32(kStatusRxDf, s.rxDf);
    walk.u32(kStatusTxDf, s.txDf);
    walk.text(kStatusDeCall, s.deCall);
    walk.text(kStatusDeGrid, s.deGrid);
    walk.text(kStatusDxGrid, s.dxGrid);
    walk.boolean(kStatusTxWatchdog, s.txWatchdog);
    walk.text(kStatusSubMode, s.subMode);
    walk.boolean(kStatusFastMode, s.fastMode);
    walk.u8(kStatusSpecialOperationMode, s.specialOperationMode);
    walk.u32(kStatusFrequencyTolerance, s.frequencyTolerance);
    walk.u32(kStatusTrPeriod, s.trPeriod);
    walk.text(kStatusConfigurationName, s.configurationName);
    walk.text(kStatusTxMessage, s.txMessage);
    return !walk.failed;
}

bool readQsoLogged(StreamReader& in, WsjtxMessage& out) {
    WsjtxQsoLogged& q = out.qsoLogged;
    clearQsoLogged(q);
    // kQsoName is field 9, so the datagram may stop from field 10, kQsoTimeOn, on.
    FieldWalk walk{in, out, kQsoName + 1};
    walk.dateTime(kQsoTimeOff, q.timeOff);
    walk.text(kQsoDxCall, q.dxCall);
    walk.text(kQsoDxGrid, q.dxGrid);
    walk.u64(kQsoTxFrequency, q.txFrequency);
    walk.text(kQsoMode, q.mode);
    walk.text(kQsoReportSent, q.reportSent);
    walk.text(kQsoReportReceived, q.reportReceived);
    walk.text(kQsoTxPower, q.txPower);
    walk.text(kQsoComments, q.comments);
    walk.text(kQsoName, q.name);
    walk.dateTime(kQsoTimeOn, q.timeOn);
    walk.text(kQsoOperatorCall, q.operatorCall);
    walk.text(kQsoMyCall, q.myCall);
    walk.text(kQsoMyGrid, q.myGrid);
    walk.text(kQsoExchangeSent, q.exchangeSent);
    walk.text(kQsoExchangeReceived, q.exchangeReceived);
    walk.text(kQsoPropagationMode, q.propagationMode);
    return !walk.failed;
}

}  // namespace

bool decodeWsjtxMessage(const char* data, size_t size, WsjtxMessage& out) {
    if (data == nullptr) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    StreamReader in{bytes, bytes + size};
    uint32_t magic = 0;
    if (!in.readU32(magic) || magic != kWsjtxMagic) return false;
    // The schema is settled before anything that follows is read, as another schema could lay out
    // the rest differently.
    if (!in.readU32(out.schema) || out.schema < kWsjtxOldestSchema || out.schema > kWsjtxNewestSchema) {
        return false;
    }
    if (!in.readU32(out.type) || !in.readText(out.id, out.idNull)) return false;
    // The message is reused, so the count and null bits of the previous datagram must go before a
    // reader sets its own.
    out.fieldCount = 0;
    out.nullTexts = 0;
    switch (static_cast<WsjtxType>(out.type)) {
        case WsjtxType::kHeartbeat:
            return readHeartbeat(in, out);
        case WsjtxType::kStatus:
            return readStatus(in, out);
        case WsjtxType::kQsoLogged:
            return readQsoLogged(in, out);
        default:
            // A Close ends here too, along with unknown types. The heartbeat, status and qsoLogged
            // parts still hold what an earlier datagram left, so read only the part that belongs
            // to type.
            return true;
    }
}
