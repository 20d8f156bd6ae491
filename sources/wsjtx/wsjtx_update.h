// What one WSJT-X message changes: the station fields it knows and the text of the source's
// status line. Platform-free.
#pragma once

#include <optional>
#include <string>

#include "sources/wsjtx/wsjtx_message.h"
#include "status/station_status.h"

// Each field is written only when set: several sources share the record, and a field this
// message does not know keeps what another source or an earlier message wrote.
struct WsjtxUpdate {
    std::optional<std::wstring> freq;
    std::optional<std::wstring> band;
    std::optional<std::wstring> mode;
    std::optional<std::wstring> mycall;
    std::optional<std::wstring> locator;
    std::optional<std::wstring> call;
    std::optional<std::wstring> op_status;
    std::optional<std::wstring> app;
    std::optional<std::wstring> radio;
    // What the source's status line shows from now on; unset leaves it as it is.
    std::optional<std::wstring> statusLine;

    bool changesStation() const {
        return freq || band || mode || mycall || locator || call || op_status || app || radio;
    }
};

// Status: freq and band from a dial frequency that is not 0 (0 is sent while the program has
// no answer from its radio), mode, mycall from the DE call, locator from the DE grid, call from
// the DX call, app and radio from the sender's id, each when not empty; op_status "Is calling"
// while the Tx message begins with "CQ ", else "Is searching" while a DX call is set, else
// empty. QSO Logged: call from its DX call. Heartbeat: the sender's id and version on the
// status line. Close: "Closed" there. Every other type changes nothing.
WsjtxUpdate wsjtxUpdateFor(const WsjtxMessage& message);

// Writes the fields the update sets into record and nothing else.
void applyWsjtxUpdate(const WsjtxUpdate& update, StationRecord& record);

// Writes the fields the update sets into the store under its lock (storeFieldWrites), over what
// other sources wrote; scratch is storage kept from one message to the next. Without onChanged:
// the caller notifies once for a batch. False when the update sets no station field.
bool storeWsjtxUpdate(StatusStore& store, const WsjtxUpdate& update, StationRecord& scratch);
