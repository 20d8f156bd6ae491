// What the PC's sleep and wake do to the sources: the power events in the order Windows sends
// them, and which of them starts every source afresh. Windows may send two resume events for
// one wake (the automatic one, and another once someone uses the PC), so a wake is counted once.
// Platform-free.
#pragma once

enum class PowerEvent { kSuspend, kResumeAutomatic, kResumeSuspend };

enum class PowerStep {
    kNone,
    kSuspended,  // the log says so; nothing else changes
    kResumed,    // the log says so and every source starts afresh
};

// What the window remembers between power events.
struct PowerWatch {
    // No resume has started the sources afresh since the last suspend. Set from the start: a
    // wake whose suspend the window never heard of (sent before it was made, or lost) is still
    // a wake.
    bool resumeDue = true;
};

PowerStep powerStepFor(PowerWatch& watch, PowerEvent event);
