#pragma once
// A stand-in for the reachability monitor, for tests of code built on it: a test binary (or a
// test build of a bundle) links libreachability_scripted instead of platform::reachability and
// says here what the monitors answer and report. Nothing of it is in the shipped library.

#include "platform/reachability/ReachabilityMonitor.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::reachability_testing {

// What every query and every report at start gives from now on; std::nullopt from the
// function, or no function (nullptr), gives "not reachable".
void setProbeOverride(std::function<std::optional<ReachabilityFlags>(const std::string& host)> probe);

// Every started monitor makes one report with these flags on its own thread, as after a
// change, even when they equal its last report. Returns without waiting for the reports.
void injectReport(ReachabilityFlags flags);

}  // namespace platform::reachability_testing
