/*
 * Turns the text of a TCI connection into commands and folds them into the client's state. feedTci
 * joins pieces through client.pending, cuts them at each ';' and hands every whole command to
 * take, which updates the client and marks in the feed what is new. tciReadingOf then turns that
 * state into a reading. One client must serve the whole connection, since pending and frameBytes
 * carry over between calls.
 */
#include "sources/rig/tci/tci_client.h"

#include "base/text_convert.h"
#include "sources/rig/tci/tci_command.h"
#include "sources/rig/tci/tci_mode.h"
#include "status/field_limit.h"

namespace {

void take(TciClient& client, std::string_view command, TciFeed& feed) {
    const TciCommand read = readTciCommand(command);
    switch (read.kind) {
        case TciCommandKind::kVfo:
            if (read.receiver != client.receiver || read.channel != 0) break;
            // The first VFO command counts as a change even when its frequency equals the initial
            // 0.
            if (!client.vfoSeen || read.hertz != client.hertz) feed.changed = true;
            client.vfoSeen = true;
            client.hertz = read.hertz;
            break;
        case TciCommandKind::kModulation: {
            if (read.receiver != client.receiver) break;
            // Kept no longer than the field it becomes.
            const std::string_view mode = read.text.substr(0, kFieldUnitLimit * 4);
            // Compared after the cut: an overlong name would otherwise differ from the stored one
            // every time and count as a change.
            if (mode != client.mode) feed.changed = true;
            client.mode.assign(mode.data(), mode.size());
            break;
        }
        case TciCommandKind::kDevice: {
            std::wstring radio;
            utf8ToWideInto(read.text, radio, kFieldUnitLimit);
            if (radio != client.radio) feed.changed = true;
            client.radio = radio;
            break;
        }
        case TciCommandKind::kReady:
            if (!client.ready) feed.readyNow = true;
            client.ready = true;
            break;
        case TciCommandKind::kSensors:
            client.sensed = true;
            break;
        case TciCommandKind::kOther:
            break;
    }
}

std::string tooLong(const char* what) {
    return std::string(what) + " longer than " + std::to_string(kTciMaxMessage) + " bytes";
}

}  // namespace

TciFeed feedTci(TciClient& client, std::string_view text, bool frameEnds) {
    TciFeed feed;
    client.frameBytes += text.size();
    if (client.frameBytes > kTciMaxMessage) {
        feed.failed = true;
        feed.why = tooLong("a text frame");
        return feed;
    }
    // Only the byte count ends with the frame; pending stays, so a command may go on in the next
    // one.
    if (frameEnds) client.frameBytes = 0;
    for (;;) {
        const size_t end = text.find(';');
        if (end == std::string_view::npos) break;
        if (client.pending.empty()) {
            take(client, text.substr(0, end), feed);
        } else {
            client.pending.append(text.data(), end);
            // take gets a view into pending, so pending is cleared only after take has copied what
            // it keeps.
            take(client, client.pending, feed);
            client.pending.clear();
        }
        text.remove_prefix(end + 1);
    }
    if (client.pending.size() + text.size() > kTciMaxMessage) {
        feed.failed = true;
        feed.why = tooLong("a command without ';'");
        return feed;
    }
    client.pending.append(text.data(), text.size());
    return feed;
}

TciReading tciReadingOf(const TciClient& client) {
    TciReading reading;
    reading.hertz = client.hertz;
    if (!client.mode.empty()) reading.mode = tciModeText(client.mode);
    return reading;
}
