// The two dashboard targets of the settings, reached by the PostTarget that names them
// everywhere else, so that no caller maps 0 and 1 to them by hand. Platform-free.
#pragma once

#include <array>

#include "settings/settings.h"
#include "system/worker_states.h"

// Both targets by value, indexed by PostTarget: what the Poster is handed. A value that is not
// Corvanta's names the WP target, as the window reads a post result.
using DashboardTargets = std::array<DashboardTarget, kPostTargetCount>;

inline DashboardTarget& dashboardOf(Settings& settings, PostTarget target) {
    return target == kPostCorvanta ? settings.corvanta : settings.wp;
}

inline const DashboardTarget& dashboardOf(const Settings& settings, PostTarget target) {
    return target == kPostCorvanta ? settings.corvanta : settings.wp;
}

inline DashboardTargets dashboardTargets(const Settings& settings) {
    DashboardTargets targets;
    for (PostTarget t : kPostTargets) targets[t] = dashboardOf(settings, t);
    return targets;
}
