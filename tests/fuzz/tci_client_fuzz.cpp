// Arbitrary text as what a TCI server sends in its frames: the client keeps no more than the
// bound of text without ';', whatever it keeps of the radio and the mode fits a field, and the
// state is the same whether the text comes in one frame or in two.
#include "sources/rig/tci/tci_client.h"
#include "status/field_limit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool take(TciClient& client, std::string_view text, bool frameEnds) {
    const TciFeed feed = feedTci(client, text, frameEnds);
    if (client.pending.size() > kTciMaxMessage) std::abort();
    if (client.radio.size() > kFieldUnitLimit) std::abort();
    const TciReading reading = tciReadingOf(client);
    if (reading.mode.size() > kFieldUnitLimit || reading.hertz < 0) std::abort();
    return !feed.failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the receiver and where the text is cut in two.
    const int receiver = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = text.empty() ? 0 : (data[0] >> 1) % (text.size() + 1);

    TciClient whole;
    whole.receiver = receiver;
    const bool wholeOk = take(whole, text, true);

    TciClient split;
    split.receiver = receiver;
    const bool splitOk = take(split, text.substr(0, cut), false) && take(split, text.substr(cut), true);
    if (wholeOk && splitOk &&
        (whole.hertz != split.hertz || whole.mode != split.mode || whole.radio != split.radio ||
         whole.ready != split.ready || whole.sensed != split.sensed))
        std::abort();
    return 0;
}
