#pragma once
// Whether the kernel would send traffic to an address now: a route that leads out through
// a device with carrier, and a source address that the destination can answer.

#include <sys/socket.h>

namespace platform::reachability_detail {

// Asks the kernel (RTM_GETROUTE, as `ip route get` does) on the calling thread; sends
// nothing to the address. No route, a route whose device is down or has lost its carrier,
// or no usable source address (IPv4 0.0.0.0; for IPv6 none, or one of a narrower scope
// than the destination, such as a link-local source for a global destination) is false.
bool hasUsableRoute(const sockaddr_storage& address);

}  // namespace platform::reachability_detail
