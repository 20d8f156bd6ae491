/*
 * Turns a receiver state plus the configured port and address into label text, working out the
 * cause of a failed start again from those settings.
 */
#include "sources/logger/logger_state_text.h"

#include <cstdint>

#include "settings/listen_address.h"

std::wstring loggerStateText(LoggerState state, int port, const std::wstring& typedAddress) {
    std::wstring address = listenAddressText(typedAddress);
    switch (state) {
        case kLoggerListening: {
            // An address too long for the label is shortened so that the port stays readable.
            const std::wstring prefix = L"Listening on ";
            const std::wstring suffix = L":" + std::to_wstring(port);
            // With port 12060, prefix and suffix take 13 and 6, leaving the address the capacity
            // minus 20. The capacity must exceed both, or this unsigned subtraction wraps.
            const size_t room = kStateTextCapacity - 1 - prefix.size() - suffix.size();
            if (address.size() > room) address.resize(room);
            return prefix + address + suffix;
        }
        case kLoggerBindFailed: {
            // The receiver refuses such an address before it creates a socket.
            uint32_t unused = 0;
            // Same order as the receiver's own checks, so a bad address is named before a bad
            // port.
            if (!parseListenAddress(address, unused)) {
                return fittedStateText(L"Error: invalid address " + address);
            }
            if (!isListenPort(port)) {
                return fittedStateText(L"Error: port " + std::to_wstring(port) +
                                       L" is out of range");
            }
            // Also reached when the stop event or socket creation failed: the receiver reports
            // every failed start as this state.
            return fittedStateText(L"Error: cannot bind port " + std::to_wstring(port));
        }
        case kLoggerFailed:
            return kWorkerFailedText;
        default:
            return L"Stopped";
    }
}

const wchar_t* const kDemoSourceLoggerText = L"Test mode ON \u2014 ignoring UDP";
