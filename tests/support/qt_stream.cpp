#include "tests/support/qt_stream.h"

QtStream& QtStream::u8(uint8_t value) {
    bytes.push_back(static_cast<char>(value));
    fieldEnds.push_back(bytes.size());
    return *this;
}

QtStream& QtStream::u32(uint32_t value) {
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
    if (value.null) return u32(0xFFFFFFFFu);
    u32(static_cast<uint32_t>(value.bytes.size()));
    fieldEnds.pop_back();
    bytes += value.bytes;
    fieldEnds.push_back(bytes.size());
    return *this;
}

QtStream& QtStream::dateTime(int64_t julianDay, uint32_t milliseconds, uint8_t spec, int32_t offsetSeconds) {
    u64(static_cast<uint64_t>(julianDay));
    u32(milliseconds);
    u8(spec);
    if (spec == 2) u32(static_cast<uint32_t>(offsetSeconds));
    const size_t end = bytes.size();
    fieldEnds.resize(fieldEnds.size() - (spec == 2 ? 4 : 3));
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
    s.fieldEnds.clear();
    return s;
}

QtStream wsjtxStatus(const StatusFields& f, size_t fieldCount, const std::string& id, uint32_t schema) {
    QtStream s = wsjtxHeader(1, id, schema);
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
        if (written++ == fieldCount) break;
        write(s, f);
    }
    return s;
}

QtStream wsjtxQsoLogged(const QtText& dxCall, const std::string& id, uint8_t timeSpec,
                        int32_t offsetSeconds) {
    QtStream s = wsjtxHeader(5, id);
    s.dateTime(2460300, 45'000'000, timeSpec, offsetSeconds)
        .text(dxCall)
        .text("JO62")
        .u64(14074000)
        .text("FT8")
        .text("-10")
        .text("-12")
        .text("100")
        .text("")
        .text("Ann")
        .dateTime(2460300, 44'940'000, timeSpec, offsetSeconds)
        .text("QX7OP")
        .text("QX7KB")
        .text("JO62")
        .text(QtText())
        .text(QtText())
        .text("");
    return s;
}
