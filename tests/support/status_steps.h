// One step on the station status followed by its notice, as the tests take them; the
// program's sources store a whole batch first and notify once. Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "status/station_status.h"

void applyRadioUpdate(StatusStore& state, int32_t radioNumber, const StationRecord& record,
                      bool hasContestName);

void applyContactUpdate(StatusStore& state, const std::wstring& call,
                        const std::wstring& contestName, const std::wstring& ownCall);

// The numbers of the radios in the table, lowest first.
std::vector<int32_t> heardRadioNumbers(StatusStore& state);

// One datagram on its own: applyDatagram, then onChanged when the status was updated.
void parseDatagram(StatusStore& state, const std::string& bytes);

// Cuts text in place to fieldCutLength.
void cutToFieldLimit(std::wstring& text);
