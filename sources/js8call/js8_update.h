// What one JS8Call message changes in the station status. Platform-free.
#pragma once

#include <optional>
#include <string>

#include "sources/js8call/js8_message.h"
#include "status/station_status.h"

// What JS8Call is, in the mode, app and radio fields: it names no radio of its own.
inline constexpr wchar_t kJs8Mode[] = L"JS8";
inline constexpr wchar_t kJs8App[] = L"JS8Call";

// Each field is written only when set: the logger, rig control and WSJT-X share the record, and
// a field this message does not know keeps what they wrote (the logger's calls above all).
struct Js8Update {
    std::optional<std::wstring> freq;
    std::optional<std::wstring> band;
    std::optional<std::wstring> mode;
    std::optional<std::wstring> app;
    std::optional<std::wstring> radio;
    std::optional<std::wstring> call;

    bool changesStation() const { return freq || band || mode || app || radio || call; }
};

// STATION.STATUS and RIG.FREQ with a DIAL: mode "JS8", app and radio "JS8Call", and for a dial
// above 0 (JS8Call sends 0 until its radio answers) freq in MHz and the band of that frequency,
// or the message's BAND where the frequency lies in no band of the plan. LOG.QSO: call from its CALL when
// not empty. PING and every other type change nothing.
Js8Update js8UpdateFor(const Js8Message& message);

// Writes the fields the update sets into record and nothing else.
void applyJs8Update(const Js8Update& update, StationRecord& record);

// Writes the fields the update sets into the store under its lock (storeFieldWrites), over what
// other sources wrote; scratch is storage kept from one message to the next. Without onChanged:
// the caller notifies once for a batch. False when the update sets no station field.
bool storeJs8Update(StatusStore& store, const Js8Update& update, StationRecord& scratch);
