/*
 * Takes one step on the station status at a time: the store or parse call first and the notice
 * after it, so that whoever is told finds the new values in place. The other helpers list the
 * radios in use and shorten a text.
 */
#include "tests/support/status_steps.h"

#include <algorithm>
#include <mutex>

#include "sources/logger/datagram_parser.h"
#include "status/field_limit.h"

void applyRadioUpdate(StatusStore& state, int32_t radioNumber, const StationRecord& record,
                      bool hasContestName) {
    storeRadioUpdate(state, radioNumber, record, hasContestName);
    notifyStatusChanged(state);
}

void applyContactUpdate(StatusStore& state, const std::wstring& call,
                        const std::wstring& contestName, const std::wstring& ownCall) {
    storeContactUpdate(state, call, contestName, ownCall);
    notifyStatusChanged(state);
}

std::vector<int32_t> heardRadioNumbers(StatusStore& state) {
    std::lock_guard<std::mutex> lock(state.statusMutex);
    std::vector<int32_t> numbers;
    for (const RadioSlot& slot : state.radioSlots) {
        if (slot.inUse) numbers.push_back(slot.number);
    }
    // Slots come in table order, so sorting keeps the result independent of which slot a radio
    // took.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void parseDatagram(StatusStore& state, const std::string& bytes) {
    DatagramScratch scratch;
    if (applyDatagram(state, bytes, scratch)) notifyStatusChanged(state);
}

void cutToFieldLimit(std::wstring& text) {
    const size_t keep = fieldCutLength(text);
    // Only ever shortens; resizing to a greater length would pad the text with null characters.
    if (keep < text.size()) text.resize(keep);
}
