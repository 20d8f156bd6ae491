// A sequence of logger datagrams into one status store, so that what one datagram leaves
// behind for the next (the radio table, the last call and contest) is fuzzed too. The input is
// the datagrams one after another, each ended by a NUL byte and the byte after it, which says
// how many seconds pass before the next one. After every datagram the store must agree with a
// plain model of the rules kept here: at most sixteen radios, the one heard longest ago
// replaced by a new one, radios silent for more than 90 s dropped, the live record composed
// from the two lowest numbers, and no text longer than 1,024 UTF-16 units, cut between
// characters.
#include "sources/logger/datagram_parser.h"
#include "tests/support/status_steps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "status/station_status.h"
#include "tests/support/reference_lookup.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr size_t kUnits = 1024;
constexpr int64_t kSecond = 1'000'000'000LL;

// Longer than any field may be, so no datagram can produce it: marks "left as it was".
const std::wstring kUntouched(kUnits + 1, L'u');

bool isHigh(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The cut as the rule says it, written apart from the program's own.
std::wstring cut(const std::wstring& text) {
    if (text.size() <= kUnits) return text;
    const bool splitsPair = isHigh(text[kUnits - 1]) && isLow(text[kUnits]);
    return text.substr(0, splitsPair ? kUnits - 1 : kUnits);
}

std::wstring keptOf(const std::string& lower, const std::string& bytes, const char* name) {
    return cut(utf8ToWide(literalExtract(lower, bytes, name)));
}

struct ModelRadio {
    int32_t number;
    int64_t lastSeen;
    uint64_t order;
    StationRecord record;
};

struct Model {
    std::vector<ModelRadio> radios;
    uint64_t heard = 0;
    std::wstring lastCall;
    std::wstring lastContest;
    uint64_t changes = 0;

    void hear(int32_t number, const StationRecord& record, int64_t now) {
        radios.erase(std::remove_if(radios.begin(), radios.end(),
                                    [&](const ModelRadio& r) {
                                        return r.number != number && now - r.lastSeen > 90 * kSecond;
                                    }),
                     radios.end());
        auto own = std::find_if(radios.begin(), radios.end(),
                                [&](const ModelRadio& r) { return r.number == number; });
        if (own == radios.end()) {
            if (radios.size() == kMaxRadios) {
                radios.erase(std::min_element(radios.begin(), radios.end(),
                                              [](const ModelRadio& a, const ModelRadio& b) {
                                                  return a.lastSeen != b.lastSeen ? a.lastSeen < b.lastSeen
                                                                                  : a.order < b.order;
                                              }));
            }
            radios.push_back({number, 0, 0, StationRecord()});
            own = radios.end() - 1;
        }
        own->lastSeen = now;
        own->order = ++heard;
        own->record = record;
    }

    std::vector<const ModelRadio*> byNumber() const {
        std::vector<const ModelRadio*> sorted;
        for (const ModelRadio& r : radios) sorted.push_back(&r);
        std::sort(sorted.begin(), sorted.end(),
                  [](const ModelRadio* a, const ModelRadio* b) { return a->number < b->number; });
        return sorted;
    }
};

// What one datagram says on its own, read into a store of its own.
struct Reading {
    bool applied = false;
    bool radio = false;
    int32_t number = 0;
    StationRecord status;  // call and contest name are kUntouched where the datagram left them
};

// A store of its own for each datagram; its storage is kept from one datagram to the next,
// everything it says is set afresh.
Reading readAlone(const std::string& bytes) {
    static StatusStore alone;
    static DatagramScratch scratch;
    for (RadioSlot& slot : alone.radioSlots) slot.inUse = false;
    alone.radiosHeard = 0;
    alone.live = StationRecord();
    alone.statusChangeCount = 0;
    alone.liveBehindRadios = false;
    alone.clock = [] { return int64_t{0}; };
    alone.lastCall = kUntouched;
    alone.lastContestName = kUntouched;
    Reading r;
    r.applied = applyDatagram(alone, bytes, scratch);
    const std::vector<int32_t> numbers = heardRadioNumbers(alone);
    r.radio = !numbers.empty();
    if (r.radio) r.number = numbers.front();
    r.status = copyStatus(alone).record;
    return r;
}

void checkFields(const StationRecord& status) {
    for (const auto field : kStatusTextFields) {
        const std::wstring& text = status.*field;
        check(text.size() <= kUnits);
    }
}

void checkDatagram(const std::string& bytes, const Reading& r) {
    const std::string lower = lowerAll(bytes);
    if (r.radio) {
        check(r.status.radio == keptOf(lower, bytes, "radioname"));
        check(r.status.mode == keptOf(lower, bytes, "mode"));
        check(r.status.mycall == keptOf(lower, bytes, "mycall"));
        const std::wstring call = keptOf(lower, bytes, "call");
        check(r.status.call == (call.empty() ? kUntouched : call));
    } else if (r.applied) {
        check(r.status.call == keptOf(lower, bytes, "call"));
        check(r.status.contestname == keptOf(lower, bytes, "contestname"));
        check(r.status.mycall == keptOf(lower, bytes, "mycall"));
    }
}

// The live record as the rules compose it after a radio datagram.
StationRecord composed(const Model& model) {
    const std::vector<const ModelRadio*> sorted = model.byNumber();
    StationRecord live = sorted.front()->record;
    live.call = model.lastCall;
    live.contestname = model.lastContest;
    live.radios = sorted.size() >= 2 ? 2 : 1;
    if (sorted.size() >= 2) {
        const StationRecord& second = sorted[1]->record;
        live.freq2 = second.freq;
        live.band2 = second.band;
        live.mode2 = second.mode;
        live.radio2 = second.radio;
        live.op_status2 = second.op_status;
    }
    return live;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    StatusStore store;
    int64_t now = 0;
    store.clock = [&now] { return now; };
    DatagramScratch scratch;
    Model model;

    size_t begin = 0;
    while (begin <= input.size()) {
        size_t end = input.find('\0', begin);
        if (end == std::string::npos) end = input.size();
        const std::string bytes = input.substr(begin, end - begin);

        const Reading r = readAlone(bytes);
        checkDatagram(bytes, r);
        check(applyDatagram(store, bytes, scratch) == r.applied);
        if (r.applied) ++model.changes;
        if (r.radio) {
            // The record's own call and contest name never reach the live record: the last
            // ones heard from any datagram do.
            model.hear(r.number, r.status, now);
            if (r.status.call != kUntouched) model.lastCall = r.status.call;
            if (r.status.contestname != kUntouched) model.lastContest = r.status.contestname;
        } else if (r.applied) {
            model.lastCall = r.status.call;
            model.lastContest = r.status.contestname;
        }

        std::vector<int32_t> numbers;
        for (const ModelRadio& radio : model.radios) numbers.push_back(radio.number);
        std::sort(numbers.begin(), numbers.end());
        const std::vector<int32_t> held = heardRadioNumbers(store);
        check(held.size() <= kMaxRadios);
        check(held == numbers);

        const StatusCopy snap = copyStatus(store);
        check(snap.changeCount == model.changes);
        checkFields(snap.record);
        if (r.radio) {
            check(snap.record == composed(model));
        } else if (r.applied) {
            check(snap.record.call == model.lastCall);
            check(snap.record.contestname == model.lastContest);
            if (!r.status.mycall.empty()) check(snap.record.mycall == r.status.mycall);
            if (model.radios.empty()) {
                check(snap.record.freq.empty() && snap.record.radios == 1);
            } else {
                const std::vector<const ModelRadio*> sorted = model.byNumber();
                check(snap.record.freq == sorted.front()->record.freq);
                check(snap.record.radio == sorted.front()->record.radio);
                check(snap.record.radios == (sorted.size() >= 2 ? 2 : 1));
            }
        }

        if (end + 1 >= input.size()) break;
        now += static_cast<int64_t>(static_cast<unsigned char>(input[end + 1])) * kSecond;
        begin = end + 2;
    }
    return 0;
}
