/*
 * Works out the status line that follows a message and renders a line as label text. The next line
 * depends on the one shown, so messages must be passed in their order of arrival.
 */
#include "sources/js8call/js8_line.h"

#include "sources/js8call/js8_update.h"
#include "status/field_limit.h"
#include "system/worker_states.h"

std::wstring js8Detail(const std::wstring& text) {
    return text.substr(0, fieldCutLength(text, kJs8DetailUnits));
}

Js8Line js8LineAfter(const Js8Line& shown, const Js8Message& message) {
    if (message.type == Js8Type::kPing) {
        std::wstring name = message.name.empty() ? std::wstring(kJs8App) : message.name;
        if (!message.version.empty()) name += L" " + message.version;
        return Js8Line{Js8State::kHeard, js8Detail(name)};
    }
    // Keeps the name and version an earlier PING gave, which this message does not carry.
    if (shown.state == Js8State::kHeard) return shown;
    return Js8Line{Js8State::kHeard, kJs8App};
}

std::wstring js8StateText(const Js8Line& line) {
    switch (line.state) {
        case Js8State::kListening:
            return fittedStateText(L"Listening on " + line.detail);
        case Js8State::kHeard:
            return fittedStateText(L"Heard " + line.detail);
        case Js8State::kError:
            return fittedStateText(L"Error: " + line.detail);
        case Js8State::kFailed:
            return kWorkerFailedText;
        // Shares the return below, which also covers a value outside the enum.
        case Js8State::kStopped:
            break;
    }
    return L"Stopped";
}
