// The states the workers report and the names of the two dashboard targets, as values the
// platform-free rules (label texts, the Poster, the settings' dashboards) and the window's
// messages share. Platform-free.
#pragma once

// A UDP receiver's state, as the UDP state label shows it.
enum UdpState : int { kUdpStopped = 0, kUdpListening = 1, kUdpBindFailed = 2, kUdpFailed = 3 };

// The two dashboards a station state is posted to, also their index wherever both are kept.
enum PostTarget : int { kPostCorvanta = 0, kPostWp = 1 };
constexpr int kPostTargetCount = 2;
constexpr PostTarget kPostTargets[kPostTargetCount] = {kPostCorvanta, kPostWp};

// What the "Last post" label of a target shows.
enum PostOutcome : int { kPostFailed = 0, kPostSucceeded = 1 };
