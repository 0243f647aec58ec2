#pragma once
// Which names a monitor can be made for.

#include <string>

namespace platform::reachability_detail {

// RFC 1123 host name (labels of letters, digits and inner hyphens, at most 253 characters,
// one trailing dot allowed) or an IPv4/IPv6 literal.
bool isValidHostName(const std::string& name);

}  // namespace platform::reachability_detail
