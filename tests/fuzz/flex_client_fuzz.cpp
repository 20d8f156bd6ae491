// Arbitrary bytes as what a FlexRadio sends after the set-up's commands: the client keeps no more
// than one line's worth of them, whatever it keeps of the radio fits a field, and the outcome is
// the same whether the bytes come in one piece or in two.
#include "sources/rig/flex/flex_client.h"
#include "status/field_limit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

struct Outcome {
    bool failed = false;
    bool refused = false;
    bool pinged = false;
};

FlexClient setUpClient() {
    FlexClient client;
    flexSetUpCommands(client);
    flexPingCommand(client);
    return client;
}

void take(FlexClient& client, std::string_view bytes, Outcome& outcome) {
    if (outcome.failed) return;
    const FlexFeed feed = feedFlex(client, bytes);
    outcome.failed = feed.failed;
    outcome.refused = outcome.refused || feed.refused;
    outcome.pinged = outcome.pinged || feed.pingAnswered;
    if (client.lines.bytes.size() - client.lines.start > kFlexMaxLine + 1 && !feed.failed) std::abort();
    if (client.radio.size() > kFieldUnitLimit) std::abort();
    const FlexReading reading = flexReadingOf(client.slices);
    if (reading.mode.size() > kFieldUnitLimit || reading.hertz < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    FlexClient whole = setUpClient();
    Outcome once;
    take(whole, stream, once);

    FlexClient split = setUpClient();
    Outcome twice;
    take(split, stream.substr(0, size / 2), twice);
    take(split, stream.substr(size / 2), twice);

    if (once.failed != twice.failed) std::abort();
    if (once.failed) return 0;
    if (once.refused != twice.refused || once.pinged != twice.pinged) std::abort();
    if (whole.radio != split.radio || flexGreeted(whole) != flexGreeted(split) ||
        (flexUnanswered(whole) == nullptr) != (flexUnanswered(split) == nullptr) ||
        flexReadingOf(whole.slices) != flexReadingOf(split.slices)) {
        std::abort();
    }
    return 0;
}
