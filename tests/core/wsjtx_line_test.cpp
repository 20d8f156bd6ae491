// The WSJT-X listener's status line and its memory of senders, message by message.
#include "sources/wsjtx/wsjtx_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/worker_states.h"
#include "tests/support/qt_stream.h"

namespace {

// A message that does not decode marks the test as failed but does not stop it, so the caller goes
// on with whatever the decoder left in m.
WsjtxMessage decoded(const QtStream& stream) {
    WsjtxMessage m;
    EXPECT_TRUE(decodeWsjtxMessage(stream.bytes.data(), stream.bytes.size(), m));
    return m;
}

// Heartbeat is type 0: after the header come the highest schema the sender takes, its version and
// its revision. The revision is fixed because the line does not show it.
QtStream heartbeat(const std::string& id, const std::string& version) {
    return wsjtxHeader(0, id.c_str()).u32(3).text(version.c_str()).text("d1b7a0");
}

// One message, then the line and the news expected right after it. Steps build on each other, so
// their order matters.
struct Step {
    QtStream message;
    WsjtxState state;
    std::wstring detail;
    bool newSender;
    bool newVersion;
};

// A Close shows the name without its version, but the sender stays remembered: the type 2 message
// after it brings back "WSJT-X 2.6.1" with no news. JTDX's Status leaves the line alone, while its
// Heartbeat with a version not heard before takes it over.
TEST(WsjtxLine, FollowsTheMessages) {
    const std::vector<Step> steps = {
        {wsjtxStatus(StatusFields{}), WsjtxState::kHeard, L"WSJT-X", true, false},
        {heartbeat("WSJT-X", "2.6.1"), WsjtxState::kHeard, L"WSJT-X 2.6.1", false, true},
        {heartbeat("WSJT-X", "2.6.1"), WsjtxState::kHeard, L"WSJT-X 2.6.1", false, false},
        // Another program's Status does not take the line from the one named.
        {wsjtxStatus(StatusFields{}, 21, "JTDX"), WsjtxState::kHeard, L"WSJT-X 2.6.1", true, false},
        {wsjtxHeader(6, "WSJT-X"), WsjtxState::kClosed, L"WSJT-X", false, false},
        {wsjtxHeader(2, "WSJT-X"), WsjtxState::kHeard, L"WSJT-X 2.6.1", false, false},
        {heartbeat("JTDX", "2.2.159"), WsjtxState::kHeard, L"JTDX 2.2.159", false, true},
        {wsjtxHeader(6, QtText()), WsjtxState::kClosed, L"a program without a name", true, false},
        {wsjtxQsoLogged(std::string("QX7AB"), "WSJT-X"), WsjtxState::kHeard, L"WSJT-X 2.6.1", false,
         false},
        {heartbeat("WSJT-X", "2.7.0"), WsjtxState::kHeard, L"WSJT-X 2.7.0", false, true},
    };
    WsjtxSenders senders;
    WsjtxLine shown{WsjtxState::kListening, L"127.0.0.1:2237"};
    int i = 0;
    for (const Step& step : steps) {
        WsjtxNews news;
        // Both flags start as true, so a step expecting false passes only if the call clears them
        // itself.
        news.newSender = news.newVersion = true;
        shown = wsjtxLineAfter(shown, decoded(step.message), senders, news);
        EXPECT_EQ(static_cast<int>(shown.state), static_cast<int>(step.state)) << "step " << i;
        EXPECT_EQ(shown.detail, step.detail) << "step " << i;
        EXPECT_EQ(news.newSender, step.newSender) << "step " << i;
        EXPECT_EQ(news.newVersion, step.newVersion) << "step " << i;
        ++i;
    }
    // The three are WSJT-X, JTDX and the program without a name; repeated messages and a changed
    // version add no entry.
    EXPECT_EQ(senders.heard.size(), 3u);
}

// The same sender list runs through the whole test, so the two long names at the start use up two
// of its places.
TEST(WsjtxLine, LongNamesAreCutAndTheSenderListIsBounded) {
    WsjtxSenders senders;
    WsjtxNews news;
    const std::string longId(300, 'X');
    WsjtxLine line = wsjtxLineAfter(WsjtxLine{}, decoded(heartbeat(longId, "2.6.1")), senders, news);
    // The 300-unit name fills the whole detail, which leaves no room for the version.
    EXPECT_EQ(line.detail, std::wstring(kWsjtxDetailUnits, L'X'));
    // A pair of UTF-16 units is never split at the cut.
    const std::string pairs = std::string(kWsjtxDetailUnits - 1, 'a') + "\xF0\x9F\x93\xBB";
    // One unit is left after the letters, but the last character needs two, so it is dropped whole
    // and the detail ends one unit short.
    line = wsjtxLineAfter(WsjtxLine{}, decoded(wsjtxHeader(6, pairs.c_str())), senders, news);
    EXPECT_EQ(line.detail, std::wstring(kWsjtxDetailUnits - 1, L'a'));

    for (int i = 0; i < 40; ++i) {
        const std::string id = "made-up-" + std::to_string(i);
        wsjtxLineAfter(WsjtxLine{}, decoded(wsjtxStatus(StatusFields{}, 21, id)), senders, news);
        // Two senders are known from above: room for fourteen more, then no news of any.
        EXPECT_EQ(news.newSender, i < static_cast<int>(kMaxWsjtxSenders) - 2) << i;
    }
    EXPECT_EQ(senders.heard.size(), kMaxWsjtxSenders);
}

// A stopped listener hides its detail, a failed one shows the shared worker text, and a value
// outside the enum, such as 9, reads as "Stopped".
TEST(WsjtxLine, WsjtxStateTexts) {
    const struct {
        WsjtxState state;
        const wchar_t* detail;
        const wchar_t* text;
    } cases[] = {
        {WsjtxState::kListening, L"127.0.0.1:2237", L"Listening on 127.0.0.1:2237"},
        {WsjtxState::kListening, L"group 239.255.0.1:2237", L"Listening on group 239.255.0.1:2237"},
        {WsjtxState::kHeard, L"WSJT-X 2.6.1", L"Heard WSJT-X 2.6.1"},
        {WsjtxState::kClosed, L"JTDX", L"Closed: JTDX"},
        {WsjtxState::kError, L"cannot bind 127.0.0.1:2237", L"Error: cannot bind 127.0.0.1:2237"},
        {WsjtxState::kStopped, L"WSJT-X", L"Stopped"},
        {WsjtxState::kFailed, L"", kWorkerFailedText},
        {static_cast<WsjtxState>(9), L"x", L"Stopped"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wsjtxStateText(WsjtxLine{c.state, c.detail}), c.text) << static_cast<int>(c.state);
    }
    // Whatever the detail, the text fits the label.
    const std::wstring text = wsjtxStateText(WsjtxLine{WsjtxState::kHeard, std::wstring(500, L'X')});
    // A detail of 500 units is cut so that the whole text, prefix included, is one unit shorter
    // than the label's capacity.
    EXPECT_EQ(text.size(), kStateTextCapacity - 1);
}

}  // namespace
