/*
 * Checks the status text of the logger's UDP listener, which loggerStateText builds from a state,
 * a port and the address as typed. For a failed bind the reason is worked out from those settings:
 * a bad address is named first, then a port out of range, and the bind itself is blamed only when
 * both are valid. The text is also held to a fixed capacity, at the cost of the address and not of
 * the port.
 */
#include "sources/logger/logger_state_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LoggerStateText, LoggerStateTexts) {
    struct Case {
        LoggerState state;
        int port;
        const wchar_t* address;
        const wchar_t* text;
    };
    const Case cases[] = {
        // An empty address is refused by the receiver, never taken as every interface.
        {kLoggerBindFailed, 12060, L"", L"Error: invalid address "},
        {kLoggerListening, 12060, L"0.0.0.0", L"Listening on 0.0.0.0:12060"},
        {kLoggerListening, 2333, L"127.0.0.1", L"Listening on 127.0.0.1:2333"},
        {kLoggerListening, 2333, L" 127.0.0.1\t", L"Listening on 127.0.0.1:2333"},
        {kLoggerBindFailed, 12060, L"127.0.0.1", L"Error: cannot bind port 12060"},
        {kLoggerBindFailed, 12060, L"127.0.0.1 ", L"Error: cannot bind port 12060"},
        {kLoggerBindFailed, 12060, L" localhost", L"Error: invalid address localhost"},
        {kLoggerBindFailed, 12060, L"256.1.1.1", L"Error: invalid address 256.1.1.1"},
        // A hand-edited port outside 1..65535 is refused, not wrapped or left to the system.
        {kLoggerBindFailed, 70000, L"127.0.0.1", L"Error: port 70000 is out of range"},
        {kLoggerBindFailed, 0, L"127.0.0.1", L"Error: port 0 is out of range"},
        {kLoggerBindFailed, -5, L"0.0.0.0", L"Error: port -5 is out of range"},
        {kLoggerBindFailed, 65536, L"127.0.0.1", L"Error: port 65536 is out of range"},
        {kLoggerBindFailed, 65535, L"127.0.0.1", L"Error: cannot bind port 65535"},
        {kLoggerBindFailed, 1, L"127.0.0.1", L"Error: cannot bind port 1"},
        // The address is checked first, as the receiver does.
        {kLoggerBindFailed, 70000, L"localhost", L"Error: invalid address localhost"},
        {kLoggerFailed, 12060, L"127.0.0.1", L"Error: stopped after an internal failure"},
        {kLoggerStopped, 12060, L"127.0.0.1", L"Stopped"},
        {static_cast<LoggerState>(7), 12060, L"", L"Stopped"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loggerStateText(c.state, c.port, c.address), c.text);
    }
}

TEST(LoggerStateText, LongAddressIsShortenedButKeepsThePort) {
    // The listening state does not validate the address, so 300 letters can stand in for one that
    // is far too long.
    const std::wstring text = loggerStateText(kLoggerListening, 65535, std::wstring(300, L'a'));
    // One less than the capacity, which leaves room for a terminating null.
    EXPECT_EQ(text.size(), kStateTextCapacity - 1);
    EXPECT_EQ(text.rfind(L"Listening on aaa", 0), 0u);
    // A colon and five digits, the longest valid port; simply cutting the finished text at its end
    // would lose them.
    EXPECT_EQ(text.substr(text.size() - 6), L":65535");
}

TEST(LoggerStateText, DemoSourceLoggerText) {
    // Wrapped in std::wstring so that the characters are compared and not two pointers.
    EXPECT_EQ(std::wstring(kDemoSourceLoggerText), L"Test mode ON \u2014 ignoring UDP");
}

}  // namespace
