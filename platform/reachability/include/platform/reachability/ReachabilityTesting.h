#pragma once
// Test instrumentation for code built on ReachabilityMonitor: stands in for the system's
// answer and makes started monitors report, without touching the network.

#include "ReachabilityMonitor.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::reachability_testing {

// While set, every probe (queries and the reports of started monitors) takes its flags from
// here; std::nullopt from the function falls back to the system. Pass nullptr to clear.
void setProbeOverride(std::function<std::optional<ReachabilityFlags>(const std::string& host)> probe);

// Every started monitor makes one report with these flags on its own thread, as after a
// change, even when they equal its last report. Returns without waiting for the reports.
void injectReport(ReachabilityFlags flags);

}  // namespace platform::reachability_testing
