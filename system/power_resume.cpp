#include "system/power_resume.h"

PowerStep powerStepFor(PowerWatch& watch, PowerEvent event) {
    if (event == PowerEvent::kSuspend) {
        watch.resumeDue = true;
        return PowerStep::kSuspended;
    }
    if (!watch.resumeDue) return PowerStep::kNone;
    watch.resumeDue = false;
    return PowerStep::kResumed;
}
