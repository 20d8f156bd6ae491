/*
 * Turns a decoded message into the next status line and keeps a bounded list of senders with their
 * versions. wsjtxLineAfter finds or adds the sender, then picks the line by message type;
 * wsjtxStateText words a line for the label. The senders list belongs to the caller and has to
 * live between messages, so that a version from one Heartbeat can still be shown with a later
 * message.
 */
#include "sources/wsjtx/wsjtx_line.h"

#include "status/field_limit.h"
#include "system/worker_states.h"

namespace {

// The sender's entry, added while there is room; null once the list is full and the id new.
WsjtxSender* senderFor(WsjtxSenders& senders, const std::wstring& id, bool& added) {
    added = false;
    for (WsjtxSender& sender : senders.heard) {
        if (sender.id == id) return &sender;
    }
    if (senders.heard.size() >= kMaxWsjtxSenders) return nullptr;
    added = true;
    senders.heard.push_back(WsjtxSender{id, std::wstring()});
    // The pointer holds only until the next push_back, which may move the elements.
    return &senders.heard.back();
}

// The cut comes after joining, so an id of 64 units or more leaves no room for the version.
std::wstring nameOf(const std::wstring& id, const std::wstring& version) {
    std::wstring name = id.empty() ? std::wstring(L"a program without a name") : id;
    if (!version.empty()) name += L" " + version;
    return wsjtxDetail(name);
}

}  // namespace

std::wstring wsjtxDetail(const std::wstring& text) {
    return text.substr(0, fieldCutLength(text, kWsjtxDetailUnits));
}

WsjtxLine wsjtxLineAfter(const WsjtxLine& shown, const WsjtxMessage& message,
                         WsjtxSenders& senders, WsjtxNews& news) {
    news = WsjtxNews();
    WsjtxSender* sender = senderFor(senders, message.id, news.newSender);
    std::wstring version = sender ? sender->version : std::wstring();
    switch (static_cast<WsjtxType>(message.type)) {
        case WsjtxType::kHeartbeat:
            // Taken from the message itself, so a sender that found the list full still shows its
            // version.
            version = message.heartbeat.version;
            if (sender && sender->version != version) {
                // An empty version replaces the known one without being news; the old version
                // heard again after that is news.
                news.newVersion = !version.empty();
                sender->version = version;
            }
            return WsjtxLine{WsjtxState::kHeard, nameOf(message.id, version)};
        case WsjtxType::kClose:
            return WsjtxLine{WsjtxState::kClosed, nameOf(message.id, std::wstring())};
        default:
            // Keeps the name already shown, so with two programs running their Status messages do
            // not flip the line back and forth. After a Close or an error the sender is named
            // again.
            if (shown.state == WsjtxState::kHeard) return shown;
            return WsjtxLine{WsjtxState::kHeard, nameOf(message.id, version)};
    }
}

std::wstring wsjtxStateText(const WsjtxLine& line) {
    switch (line.state) {
        case WsjtxState::kListening:
            return fittedStateText(L"Listening on " + line.detail);
        case WsjtxState::kHeard:
            return fittedStateText(L"Heard " + line.detail);
        case WsjtxState::kClosed:
            return fittedStateText(L"Closed: " + line.detail);
        case WsjtxState::kError:
            return fittedStateText(L"Error: " + line.detail);
        case WsjtxState::kFailed:
            return kWorkerFailedText;
        case WsjtxState::kStopped:
            break;
    }
    return L"Stopped";
}
