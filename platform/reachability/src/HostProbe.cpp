#include "HostProbe.h"

#include "RouteCheck.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace platform::reachability_detail {
namespace {

Addresses lookUp(const std::string& host, int flags) {
    Addresses found;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return found;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) && ai->ai_addrlen <= sizeof(sockaddr_storage)) {
            sockaddr_storage ss{};
            std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
            found.push_back(ss);
        }
    }
    freeaddrinfo(list);
    return found;
}

}  // namespace

std::optional<Addresses> literalAddresses(const std::string& host) {
    Addresses found = lookUp(host, AI_NUMERICHOST);
    if (found.empty()) return std::nullopt;
    return found;
}

Addresses resolve(const std::string& host) { return lookUp(host, 0); }

ReachabilityFlags flagsFor(const Addresses& addresses) {
    for (const auto& a : addresses)
        if (hasUsableRoute(a)) return ReachabilityFlags{ReachabilityFlags::Reachable};
    return {};
}

}  // namespace platform::reachability_detail
