#pragma once
// The system's answer for one host: its addresses from the resolver, then a route check.

#include "platform/reachability/ReachabilityMonitor.h"
#include "HostName.h"

#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::reachability_detail {

using Addresses = std::vector<sockaddr_storage>;

// The address an IP literal stands for, without asking anyone; nothing for a name.
std::optional<Addresses> literalAddresses(const std::string& host);

// Asks the system resolver (getaddrinfo) and waits as long as it takes. Empty when the
// name does not resolve.
Addresses resolve(const std::string& host);

// Reachable when one of the addresses has a usable route now; fast, asks no resolver.
ReachabilityFlags flagsFor(const Addresses& addresses);

}  // namespace platform::reachability_detail
