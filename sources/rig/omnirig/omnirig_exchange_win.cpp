/*
 * Follows one OmniRig radio on the poller's thread by draining a mailbox that a separate COM
 * thread fills. The code makes the mailbox, starts the thread, then sleeps until the stop event,
 * news or a deadline ends the wait. On news it copies the mailbox under its lock, and the
 * follower's callbacks run on that copy after the lock is released. The mailbox is held by
 * shared_ptr, so it can outlive this run while a call to OmniRig hangs.
 */
#include "sources/rig/omnirig/omnirig_exchange_win.h"

#include <memory>
#include <string>

#include "sources/rig/omnirig/omnirig_com_win.h"

namespace {

// What the COM thread handed over since last time.
struct Taken {
    bool connected = false;
    std::wstring radio;
    OmnirigReading reading;
    int readings = 0;
    bool ended = false;
    RigSetUpEnd end = RigSetUpEnd::kFailed;
    std::string why;
};

// The caller keeps announced across calls, so the connection is passed on once per run. Zeroing
// readings marks them as used: three readings between two wakes give one Taken with the newest
// values and a count of 3, and a later wake without a new one gives 0.
Taken take(OmnirigMailbox& mail, bool& announced) {
    Taken t;
    std::lock_guard<std::mutex> hold(mail.lock);
    if (mail.connected && !announced) {
        t.connected = true;
        t.radio = mail.radio;
        announced = true;
    }
    t.reading = mail.reading;
    t.readings = mail.readings;
    mail.readings = 0;
    t.ended = mail.ended;
    t.end = mail.end;
    t.why = mail.why;
    return t;
}

// Starts the COM thread; false, with why, when it is not started.
bool startThread(const RigLink& link, const std::shared_ptr<OmnirigMailbox>& mail,
                 RigSetUpEnd& end, std::string& why) {
    switch (startOmnirigThread(mail, link.channel.stop, kOmnirigLetGoMilliseconds)) {
        case OmnirigStart::kStarted:
            return true;
        case OmnirigStart::kStopped:
            why = "stopped";
            return false;
        case OmnirigStart::kBusy:
            end = RigSetUpEnd::kNotReachable;
            why = "an earlier call to OmniRig has not returned";
            return false;
        case OmnirigStart::kFailed:
            break;
    }
    why = "Windows made no thread for OmniRig";
    return false;
}

void follow(RigLink& link, const RigFollower& follower, RigSetUpEnd& end, std::string& why) {
    end = RigSetUpEnd::kFailed;
    const std::shared_ptr<OmnirigMailbox> mail =
        newOmnirigMailbox(link.rig, link.intervalMs, link.mayStartProgram);
    if (!mail) {
        why = "Windows gave no event for OmniRig's thread";
        return;
    }
    if (!startThread(link, mail, end, why)) return;
    // Lets go of OmniRig on every way out: the COM thread ends when its calls return.
    const struct Quit {
        // Declared after mail and so destroyed before it: the event is set while this function
        // still holds its share of the mailbox.
        HANDLE quit;
        ~Quit() { SetEvent(quit); }
    } quitOnLeave{mail->quit};

    bool announced = false;
    ULONGLONG deadline = GetTickCount64() + kOmnirigAnswerMilliseconds;
    // Stop comes first because the wait reports the lowest signalled index, so a stop wins over
    // news that is set too.
    const HANDLE waits[2] = {link.channel.stop, mail->news};
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        // The subtraction is unsigned: without the test, a deadline already passed would wrap
        // round to a huge wait.
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, left);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) {
            why = "stopped";
            return;
        }
        if (woke == WAIT_TIMEOUT) {
            end = announced ? RigSetUpEnd::kFailed : RigSetUpEnd::kNotReachable;
            // With an interval of 2000 ms this says 12 s once the radio was announced, and 10 s
            // before.
            why = "OmniRig has not answered within " +
                  std::to_string((announced ? link.intervalMs + kOmnirigAnswerMilliseconds
                                            : kOmnirigAnswerMilliseconds) /
                                 1000) +
                  " s";
            return;
        }
        const Taken t = take(*mail, announced);
        if (t.connected) {
            RigSession session;
            session.radio = t.radio;
            follower.connected(session);
        }
        if (t.readings > 0) {
            if (!t.connected) follower.answered();
            RigReading reading;
            reading.hertz = t.reading.hertz;
            reading.mode = t.reading.mode;
            follower.changed(reading);
            deadline = GetTickCount64() + link.intervalMs + kOmnirigAnswerMilliseconds;
        }
        // Looked at last, so that a reading handed over together with the end still reaches the
        // follower.
        if (t.ended) {
            end = t.end;
            why = t.why;
            return;
        }
    }
}

}  // namespace

const RigSteps kOmnirigSteps = {nullptr, nullptr, nullptr, follow, RigReach::kLocal};
