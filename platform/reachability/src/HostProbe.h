#pragma once
// The system's answer for one host: name resolution with a deadline, then a route check.

#include "platform/reachability/ReachabilityMonitor.h"

#include <chrono>
#include <string>

namespace platform::reachability_detail {

// RFC 1123 host name (labels of letters, digits and inner hyphens, at most 253 characters,
// one trailing dot allowed) or an IPv4/IPv6 literal.
bool isValidHostName(const std::string& name);

// Reachable when getaddrinfo resolves the name within the budget and a UDP connect (which
// sends nothing) finds a route to one of its addresses. Never blocks longer than the budget.
ReachabilityFlags probeHost(const std::string& host, std::chrono::milliseconds budget);

}  // namespace platform::reachability_detail
