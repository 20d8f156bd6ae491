/*
 * Builds datagrams by appending big-endian fields to one byte string and noting where each field
 * ends. The composite writers fold the ends of their parts into one, so a cut at a noted end never
 * splits a text or a time. The sample Status and QSO Logged messages and the encoder for decoded
 * messages all go through these writers. Fields carry no tags, so the order of the calls is the
 * layout.
 */
#include "tests/support/qt_stream.h"

#include "base/text_convert.h"
#include "sources/wsjtx/wsjtx_message.h"

QtStream& QtStream::u8(uint8_t value) {
    bytes.push_back(static_cast<char>(value));
    fieldEnds.push_back(bytes.size());
    return *this;
}

QtStream& QtStream::u32(uint32_t value) {
    // Highest byte first: 1500 is 0x05DC and goes out as 00 00 05 DC.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    fieldEnds.push_back(bytes.size());
    return *this;
}

QtStream& QtStream::u64(uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    fieldEnds.push_back(bytes.size());
    return *this;
}

QtStream& QtStream::boolean(bool value) { return u8(value ? 1 : 0); }

QtStream& QtStream::text(const QtText& value) {
    // u32 has already noted the one end this field needs. An empty text goes on below instead and
    // sends length 0.
    if (value.null) return u32(0xFFFFFFFFu);
    u32(static_cast<uint32_t>(value.bytes.size()));
    // Drops the end noted after the length, so that length and bytes count as one field: "FT8"
    // adds 7 bytes and one end.
    fieldEnds.pop_back();
    bytes += value.bytes;
    fieldEnds.push_back(bytes.size());
    return *this;
}

QtStream& QtStream::dateTime(int64_t julianDay, uint32_t milliseconds, uint8_t basis, int32_t offsetSeconds) {
    u64(static_cast<uint64_t>(julianDay));
    u32(milliseconds);
    u8(basis);
    // A negative offset keeps its two's complement bits: -3600 goes out as FF FF F1 F0.
    if (basis == 2) u32(static_cast<uint32_t>(offsetSeconds));
    const size_t end = bytes.size();
    // The parts noted three ends, or four with the offset, and these give way to one for the whole
    // 13 or 17 bytes. The count must match the calls above, or the ends of earlier fields would be
    // lost.
    fieldEnds.resize(fieldEnds.size() - (basis == 2 ? 4 : 3));
    fieldEnds.push_back(end);
    return *this;
}

QtStream& QtStream::raw(const std::string& more) {
    bytes += more;
    return *this;
}

QtStream wsjtxHeader(uint32_t type, const QtText& id, uint32_t schema, uint32_t magic) {
    QtStream s;
    s.u32(magic).u32(schema).u32(type).text(id);
    // The header stays in bytes but its ends go, so fieldEnds[0] is the end of the first field
    // after the header.
    s.fieldEnds.clear();
    return s;
}

QtStream wsjtxStatus(const StatusFields& f, size_t fieldCount, const std::string& id, uint32_t schema) {
    QtStream s = wsjtxHeader(1, id, schema);
    // This order must stay in step with the Status case of encodeWsjtxMessage. The unary plus
    // turns each lambda into a plain function pointer; without it each would have its own type and
    // the list's type could not be deduced.
    const auto writers = {
        +[](QtStream& o, const StatusFields& v) { o.u64(v.dialFrequency); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.mode); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.dxCall); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.report); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.txMode); },
        +[](QtStream& o, const StatusFields& v) { o.boolean(v.txEnabled); },
        +[](QtStream& o, const StatusFields& v) { o.boolean(v.transmitting); },
        +[](QtStream& o, const StatusFields& v) { o.boolean(v.decoding); },
        +[](QtStream& o, const StatusFields& v) { o.u32(v.rxDf); },
        +[](QtStream& o, const StatusFields& v) { o.u32(v.txDf); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.deCall); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.deGrid); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.dxGrid); },
        +[](QtStream& o, const StatusFields& v) { o.boolean(v.txWatchdog); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.subMode); },
        +[](QtStream& o, const StatusFields& v) { o.boolean(v.fastMode); },
        +[](QtStream& o, const StatusFields& v) { o.u8(v.specialOperationMode); },
        +[](QtStream& o, const StatusFields& v) { o.u32(v.frequencyTolerance); },
        +[](QtStream& o, const StatusFields& v) { o.u32(v.trPeriod); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.configurationName); },
        +[](QtStream& o, const StatusFields& v) { o.text(v.txMessage); },
    };
    size_t written = 0;
    for (auto write : writers) {
        // Compares before counting, so fieldCount 0 leaves the bare header, 7 ends with
        // transmitting, and anything above 21 writes them all.
        if (written++ == fieldCount) break;
        write(s, f);
    }
    return s;
}

QtStream wsjtxQsoLogged(const QtText& dxCall, const std::string& id, uint8_t timeBasis,
                        int32_t offsetSeconds) {
    QtStream s = wsjtxHeader(5, id);
    // Time off is 12:30:00 in milliseconds of the day, and time on, further down, is a minute
    // earlier. Comments and propagation mode are empty while the two exchanges are null, so the
    // sample holds both kinds of absent text.
    s.dateTime(2460300, 45'000'000, timeBasis, offsetSeconds)
        .text(dxCall)
        .text("JO62")
        .u64(14074000)
        .text("FT8")
        .text("-10")
        .text("-12")
        .text("100")
        .text("")
        .text("Ann")
        .dateTime(2460300, 44'940'000, timeBasis, offsetSeconds)
        .text("QX7OP")
        .text("QX7KB")
        .text("JO62")
        .text(QtText())
        .text(QtText())
        .text("");
    return s;
}

namespace {

// Writes a type's fields in order, stopping after the message's own count.
struct FieldWriter {
    // Both members are references, so the stream and the message must outlive the writer.
    QtStream& out;
    const WsjtxMessage& m;

    // Each write asks this first, so a message that held fewer fields is written back just as
    // short, with no defaults filled in.
    bool due(uint32_t field) const { return m.has(field); }
    void text(uint32_t field, const std::wstring& value) {
        if (!due(field)) return;
        // An empty wide string cannot tell null from empty, so the message's own mark decides;
        // without it a null text would come back as length 0.
        out.text(m.isNullText(field) ? QtText() : QtText(wideToUtf8(value)));
    }
    void u8(uint32_t field, uint8_t value) {
        if (due(field)) out.u8(value);
    }
    void u32(uint32_t field, uint32_t value) {
        if (due(field)) out.u32(value);
    }
    void u64(uint32_t field, uint64_t value) {
        if (due(field)) out.u64(value);
    }
    void boolean(uint32_t field, bool value) {
        if (due(field)) out.boolean(value);
    }
    void dateTime(uint32_t field, const WsjtxDateTime& value) {
        if (due(field)) out.dateTime(value.julianDay, value.milliseconds, value.timeBasis, value.offsetSeconds);
    }
};

}  // namespace

QtStream encodeWsjtxMessage(const WsjtxMessage& m) {
    QtStream out = wsjtxHeader(m.type, m.idNull ? QtText() : QtText(wideToUtf8(m.id)), m.schema);
    FieldWriter w{out, m};
    switch (static_cast<WsjtxType>(m.type)) {
        case WsjtxType::kHeartbeat:
            w.u32(kHeartbeatMaximumSchema, m.heartbeat.maximumSchema);
            w.text(kHeartbeatVersion, m.heartbeat.version);
            w.text(kHeartbeatRevision, m.heartbeat.revision);
            break;
        case WsjtxType::kStatus: {
            const WsjtxStatus& s = m.status;
            w.u64(kStatusDialFrequency, s.dialFrequency);
            w.text(kStatusMode, s.mode);
            w.text(kStatusDxCall, s.dxCall);
            w.text(kStatusReport, s.report);
            w.text(kStatusTxMode, s.txMode);
            w.boolean(kStatusTxEnabled, s.txEnabled);
            w.boolean(kStatusTransmitting, s.transmitting);
            w.boolean(kStatusDecoding, s.decoding);
            w.u32(kStatusRxDf, s.rxDf);
            w.u32(kStatusTxDf, s.txDf);
            w.text(kStatusDeCall, s.deCall);
            w.text(kStatusDeGrid, s.deGrid);
            w.text(kStatusDxGrid, s.dxGrid);
            w.boolean(kStatusTxWatchdog, s.txWatchdog);
            w.text(kStatusSubMode, s.subMode);
            w.boolean(kStatusFastMode, s.fastMode);
            w.u8(kStatusSpecialOperationMode, s.specialOperationMode);
            w.u32(kStatusFrequencyTolerance, s.frequencyTolerance);
            w.u32(kStatusTrPeriod, s.trPeriod);
            w.text(kStatusConfigurationName, s.configurationName);
            w.text(kStatusTxMessage, s.txMessage);
            break;
        }
        case WsjtxType::kQsoLogged: {
            const WsjtxQsoLogged& q = m.qsoLogged;
            w.dateTime(kQsoTimeOff, q.timeOff);
            w.text(kQsoDxCall, q.dxCall);
            w.text(kQsoDxGrid, q.dxGrid);
            w.u64(kQsoTxFrequency, q.txFrequency);
            w.text(kQsoMode, q.mode);
            w.text(kQsoReportSent, q.reportSent);
            w.text(kQsoReportReceived, q.reportReceived);
            w.text(kQsoTxPower, q.txPower);
            w.text(kQsoComments, q.comments);
            w.text(kQsoName, q.name);
            w.dateTime(kQsoTimeOn, q.timeOn);
            w.text(kQsoOperatorCall, q.operatorCall);
            w.text(kQsoMyCall, q.myCall);
            w.text(kQsoMyGrid, q.myGrid);
            w.text(kQsoExchangeSent, q.exchangeSent);
            w.text(kQsoExchangeReceived, q.exchangeReceived);
            w.text(kQsoPropagationMode, q.propagationMode);
            break;
        }
        // A message of another type is written as its header alone.
        default:
            break;
    }
    return out;
}
