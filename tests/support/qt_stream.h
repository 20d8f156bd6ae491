// WSJT-X datagrams written field by field as a Qt data stream (big-endian), for the tests and
// fuzz seeds of what reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A text field as sent: null (no text at all) unless given one, which may be empty.
struct QtText {
    bool null = true;
    std::string bytes;

    QtText() = default;
    QtText(const char* text) : null(false), bytes(text) {}
    QtText(std::string text) : null(false), bytes(std::move(text)) {}
};

struct QtStream {
    std::string bytes;
    // Where each field written so far ends, for tests that cut a datagram at field boundaries.
    std::vector<size_t> fieldEnds;

    QtStream& u8(uint8_t value);
    QtStream& u32(uint32_t value);
    QtStream& u64(uint64_t value);
    QtStream& boolean(bool value);
    // A length and the bytes, or the null length.
    QtStream& text(const QtText& value);
    // Julian day, milliseconds, time basis; the offset only with basis 2.
    QtStream& dateTime(int64_t julianDay, uint32_t milliseconds, uint8_t basis, int32_t offsetSeconds = 0);
    // Any bytes, counted as no field.
    QtStream& raw(const std::string& more);
};

// Magic, schema, type and id: what every message starts with.
QtStream wsjtxHeader(uint32_t type, const QtText& id = "WSJT-X",
                     uint32_t schema = 2, uint32_t magic = 0xADBCCBDAu);

// Every Status field, with the values WSJT-X 2.6.1 sends before it has heard its radio unless a
// test says otherwise.
struct StatusFields {
    uint64_t dialFrequency = 14074000;
    QtText mode = "FT8";
    QtText dxCall;
    QtText report = "-15";
    QtText txMode = "FT8";
    bool txEnabled = false;
    bool transmitting = false;
    bool decoding = false;
    uint32_t rxDf = 1500;
    uint32_t txDf = 1500;
    QtText deCall = "QX7KB";
    QtText deGrid = "JO62";
    QtText dxGrid;
    bool txWatchdog = false;
    QtText subMode;
    bool fastMode = false;
    uint8_t specialOperationMode = 0;
    uint32_t frequencyTolerance = 0xFFFFFFFFu;
    uint32_t trPeriod = 0xFFFFFFFFu;
    QtText configurationName = "Default";
    QtText txMessage;
};

// A Status of the first fieldCount fields (all 21 by default) after the header.
QtStream wsjtxStatus(const StatusFields& fields, size_t fieldCount = 21, const std::string& id = "WSJT-X",
                     uint32_t schema = 2);

// A QSO Logged with every published field, both times in the given time basis (and offset).
QtStream wsjtxQsoLogged(const QtText& dxCall, const std::string& id = "WSJT-X",
                        uint8_t timeBasis = 1, int32_t offsetSeconds = 0);

struct WsjtxMessage;

// A decoded message written back as the sender would have written it: the same header, the
// fields it held with their texts in UTF-8, null where they were null. What a decode reads back
// from this is the same message.
QtStream encodeWsjtxMessage(const WsjtxMessage& message);
