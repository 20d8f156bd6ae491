#include "ui/live_text.h"

#include "posting/clear_text_url.h"
#include "settings/listen_address.h"
#include "settings/rig_program.h"
#include "sources/rig/rig_host.h"

namespace {

const std::wstring* rowField(const StationRecord& status, int row) {
    switch (row) {
        case 0: return &status.freq;
        case 1: return &status.band;
        case 2: return &status.mode;
        case 3: return &status.op_status;
        case 4: return &status.call;
        case 5: return &status.contestname;
        case 6: return &status.mycall;
        case 7: return &status.opcall;
        case 8: return &status.radio;
        case 9: return &status.locator;
        case 10: return &status.location;
        default: return nullptr;
    }
}

std::wstring fitted(std::wstring text) {
    if (text.size() > kStateTextCapacity - 1) text.resize(kStateTextCapacity - 1);
    return text;
}

}  // namespace

std::wstring liveRowText(const StationRecord& status, int row) {
    const std::wstring* field = rowField(status, row);
    if (field == nullptr || field->empty()) return L"-";
    return *field;
}

std::wstring udpStateText(UdpState state, int port, const std::wstring& typedAddress) {
    std::wstring address = listenAddressText(typedAddress);
    switch (state) {
        case kUdpListening: {
            // An address too long for the label is shortened so that the port stays readable.
            const std::wstring prefix = L"Listening on ";
            const std::wstring suffix = L":" + std::to_wstring(port);
            const size_t room = kStateTextCapacity - 1 - prefix.size() - suffix.size();
            if (address.size() > room) address.resize(room);
            return prefix + address + suffix;
        }
        case kUdpBindFailed: {
            // The receiver refuses such an address before it creates a socket.
            uint32_t unused = 0;
            if (!parseListenAddress(address, unused)) return fitted(L"Error: invalid address " + address);
            if (!isListenPort(port)) {
                return fitted(L"Error: port " + std::to_wstring(port) + L" is out of range");
            }
            return fitted(L"Error: cannot bind port " + std::to_wstring(port));
        }
        case kUdpFailed:
            return kWorkerFailedText;
        default:
            return L"Stopped";
    }
}

std::wstring rigStateText(int32_t program, RigState state, const std::wstring& radio,
                          const std::wstring& host) {
    const bool hrd = rigProgramOf(program) == kRigProgramHrd;
    switch (state) {
        case RigState::kConnecting:
            return L"Connecting...";
        case RigState::kConnected:
            // HRD always names a radio; rigctld and FLRig may not.
            if (!hrd && radio.empty()) return L"Connected";
            return fitted(L"Connected \u2014 " + radio);
        case RigState::kNotReachable:
            return std::wstring(rigProgramName(program)) + L" not reachable \u2014 retrying";
        case RigState::kReconnecting:
            return L"Reconnecting...";
        case RigState::kCannotResolve:
            return fitted(L"Error: cannot resolve " + rigHostOf(host).name);
        case RigState::kStopped:
            break;
    }
    return L"Stopped";
}

std::wstring wsjtxStateText(const WsjtxLine& line) {
    switch (line.state) {
        case WsjtxState::kListening:
            return fitted(L"Listening on " + line.detail);
        case WsjtxState::kHeard:
            return fitted(L"Heard " + line.detail);
        case WsjtxState::kClosed:
            return fitted(L"Closed: " + line.detail);
        case WsjtxState::kError:
            return fitted(L"Error: " + line.detail);
        case WsjtxState::kFailed:
            return kWorkerFailedText;
        case WsjtxState::kStopped:
            break;
    }
    return L"Stopped";
}

const wchar_t* const kTestModeUdpText = L"Test mode ON \u2014 ignoring UDP";
const wchar_t* const kWorkerFailedText = L"Error: stopped after an internal failure";
const wchar_t* const kPosterFailedText = L"Error: posting stopped after an internal failure";
const wchar_t* const kNoPostYetText = L"Last post: -";
const wchar_t* const kClearTextKeyWarning = L"Not encrypted: the API key is sent in clear text";

std::wstring clearTextWarningText(const std::wstring& url) {
    return sendsKeyInClearText(url) ? kClearTextKeyWarning : L"";
}

std::wstring lastPostText(bool succeeded, bool apiKeyLost) {
    if (apiKeyLost) return L"API key must be entered again";
    return succeeded ? L"Last post: OK" : L"Last post: FAILED";
}
