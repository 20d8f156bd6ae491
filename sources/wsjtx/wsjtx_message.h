// How a WSJT-X datagram reads: the messages WSJT-X, JTDX and programs that copy them send to
// their UDP server. Platform-free.
//
// Every message is a big-endian Qt data stream: magic, schema, message type, the sender's id,
// then the type's fields in their published order. Later versions only ever add fields at the
// end, so a message from an older sender simply stops early; the reader takes the fields that
// are there and reports how many. A datagram that ends inside a field, or before the oldest
// published layout of its type is complete, is not a message at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kWsjtxMagic = 0xADBCCBDAu;
// Schema 2 is Qt 5.2's stream format, 3 is Qt 5.4's; both write the fields read here alike.
constexpr uint32_t kWsjtxOldestSchema = 2;
constexpr uint32_t kWsjtxNewestSchema = 3;

enum class WsjtxType : uint32_t {
    kHeartbeat = 0,
    kStatus = 1,
    kQsoLogged = 5,
    kClose = 6,
};

// The Status fields in the order they are sent. A message holds the first fieldCount of them.
enum WsjtxStatusField : uint32_t {
    kStatusDialFrequency,
    kStatusMode,
    kStatusDxCall,
    kStatusReport,
    kStatusTxMode,
    kStatusTxEnabled,
    kStatusTransmitting,  // the end of the oldest layout
    kStatusDecoding,
    kStatusRxDf,
    kStatusTxDf,
    kStatusDeCall,
    kStatusDeGrid,
    kStatusDxGrid,
    kStatusTxWatchdog,
    kStatusSubMode,
    kStatusFastMode,
    kStatusSpecialOperationMode,
    kStatusFrequencyTolerance,
    kStatusTrPeriod,
    kStatusConfigurationName,
    kStatusTxMessage,
    kStatusFieldCount,
};

// The Heartbeat fields after the id; the oldest senders send none of them.
enum WsjtxHeartbeatField : uint32_t {
    kHeartbeatMaximumSchema,
    kHeartbeatVersion,
    kHeartbeatRevision,
    kHeartbeatFieldCount,
};

// The QSO Logged fields; the oldest layout ends with the name.
enum WsjtxQsoLoggedField : uint32_t {
    kQsoTimeOff,
    kQsoDxCall,
    kQsoDxGrid,
    kQsoTxFrequency,
    kQsoMode,
    kQsoReportSent,
    kQsoReportReceived,
    kQsoTxPower,
    kQsoComments,
    kQsoName,  // the end of the oldest layout
    kQsoTimeOn,
    kQsoOperatorCall,
    kQsoMyCall,
    kQsoMyGrid,
    kQsoExchangeSent,
    kQsoExchangeReceived,
    kQsoPropagationMode,
    kQsoFieldCount,
};

// A Qt date and time as sent: Julian day, milliseconds since midnight, time basis (0 local,
// 1 UTC, 2 offset from UTC, the offset then following in seconds).
struct WsjtxDateTime {
    int64_t julianDay = 0;
    uint32_t milliseconds = 0;
    uint8_t timeBasis = 0;
    int32_t offsetSeconds = 0;
};

struct WsjtxHeartbeat {
    uint32_t maximumSchema = 0;
    std::wstring version;
    std::wstring revision;
};

struct WsjtxStatus {
    uint64_t dialFrequency = 0;
    std::wstring mode;
    std::wstring dxCall;
    std::wstring report;
    std::wstring txMode;
    bool txEnabled = false;
    bool transmitting = false;
    bool decoding = false;
    uint32_t rxDf = 0;
    uint32_t txDf = 0;
    std::wstring deCall;
    std::wstring deGrid;
    std::wstring dxGrid;
    bool txWatchdog = false;
    std::wstring subMode;
    bool fastMode = false;
    uint8_t specialOperationMode = 0;
    uint32_t frequencyTolerance = 0;  // 0xFFFFFFFF: does not apply
    uint32_t trPeriod = 0;            // 0xFFFFFFFF: does not apply
    std::wstring configurationName;
    std::wstring txMessage;
};

struct WsjtxQsoLogged {
    WsjtxDateTime timeOff;
    std::wstring dxCall;
    std::wstring dxGrid;
    uint64_t txFrequency = 0;
    std::wstring mode;
    std::wstring reportSent;
    std::wstring reportReceived;
    std::wstring txPower;
    std::wstring comments;
    std::wstring name;
    WsjtxDateTime timeOn;
    std::wstring operatorCall;
    std::wstring myCall;
    std::wstring myGrid;
    std::wstring exchangeSent;
    std::wstring exchangeReceived;
    std::wstring propagationMode;
};

// One decoded message. Only the part of its type is filled; a type this reader does not know
// has its header and id and no fields. Every text is cut at the field limit; a null text reads
// as empty, with its bit set in nullTexts.
struct WsjtxMessage {
    uint32_t schema = 0;
    uint32_t type = 0;
    std::wstring id;
    bool idNull = false;
    // How many of the type's fields (the enums above, after the id) the datagram held.
    uint32_t fieldCount = 0;
    // Bit n set: field n was sent as a null text.
    uint32_t nullTexts = 0;
    WsjtxHeartbeat heartbeat;
    WsjtxStatus status;
    WsjtxQsoLogged qsoLogged;

    bool has(uint32_t field) const { return field < fieldCount; }
    bool isNullText(uint32_t field) const { return field < 32 && ((nullTexts >> field) & 1u) != 0; }
};

// Reads one datagram into out, reusing its storage. False when the magic or schema is another,
// the datagram ends inside the header, the id or a field, before the oldest layout of its type
// is complete, or a length points past its end; out is then of no use. Bytes after the last
// field this reader knows are ignored, as the format asks of every reader.
bool decodeWsjtxMessage(const char* data, size_t size, WsjtxMessage& out);
