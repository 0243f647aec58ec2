#include "RouteCheck.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::reachability_detail {
namespace {

struct RouteAnswer {
    bool found = false;
    unsigned char type = 0;
    int outputIndex = 0;
    bool hasSource = false;
    sockaddr_storage source{};
};

// Scope of an address, narrowest first: what a source of that scope can reach.
int scopeOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
        const std::uint32_t host = ntohl(in->sin_addr.s_addr);
        if ((host >> 24) == 127) return 0;
        if ((host >> 16) == 0xa9fe) return 1;  // 169.254/16
        return 2;
    }
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a);
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return 0;
    if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) || IN6_IS_ADDR_MC_LINKLOCAL(&in6->sin6_addr)) return 1;
    return 2;
}

bool isUnspecified(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr == INADDR_ANY;
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr);
}

// Sends one request to the kernel's route socket and reads its answer; the length read.
ssize_t ask(nlmsghdr* request, char* buffer, size_t size) {
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t n = sendto(fd, request, request->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    if (n >= 0) {
        do n = recv(fd, buffer, size, 0);
        while (n < 0 && errno == EINTR);
    }
    close(fd);
    return n;
}

RouteAnswer askKernel(const sockaddr_storage& address) {
    RouteAnswer answer;
    const bool v4 = address.ss_family == AF_INET;
    const void* bytes = v4 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&address)->sin_addr)
                           : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr);
    const size_t length = v4 ? 4 : 16;

    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } request{};
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = static_cast<unsigned char>(address.ss_family);
    request.route.rtm_dst_len = static_cast<unsigned char>(length * 8);
    auto* attribute = reinterpret_cast<rtattr*>(request.attributes);
    attribute->rta_type = RTA_DST;
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
    std::memcpy(RTA_DATA(attribute), bytes, length);
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_ALIGN(attribute->rta_len);
    if (!v4) {
        // A link-local destination names its link; the route is the one through it.
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        if (in6->sin6_scope_id != 0) {
            auto* oif = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + request.header.nlmsg_len);
            oif->rta_type = RTA_OIF;
            oif->rta_len = static_cast<unsigned short>(RTA_LENGTH(sizeof(int)));
            int index = static_cast<int>(in6->sin6_scope_id);
            std::memcpy(RTA_DATA(oif), &index, sizeof index);
            request.header.nlmsg_len += RTA_ALIGN(oif->rta_len);
        }
    }

    alignas(nlmsghdr) char buffer[8192];
    ssize_t n = ask(&request.header, buffer, sizeof buffer);
    if (n <= 0) return answer;
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, static_cast<unsigned>(n)); h = NLMSG_NEXT(h, n)) {
        if (h->nlmsg_type != RTM_NEWROUTE) return answer;  // NLMSG_ERROR: no route
        auto* route = static_cast<rtmsg*>(NLMSG_DATA(h));
        answer.found = true;
        answer.type = route->rtm_type;
        int left = static_cast<int>(RTM_PAYLOAD(h));
        for (auto* a = RTM_RTA(route); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(int)) {
                std::memcpy(&answer.outputIndex, RTA_DATA(a), sizeof(int));
            } else if (a->rta_type == RTA_PREFSRC && RTA_PAYLOAD(a) >= length) {
                answer.hasSource = true;
                answer.source.ss_family = address.ss_family;
                void* to = v4 ? static_cast<void*>(&reinterpret_cast<sockaddr_in*>(&answer.source)->sin_addr)
                              : static_cast<void*>(&reinterpret_cast<sockaddr_in6*>(&answer.source)->sin6_addr);
                std::memcpy(to, RTA_DATA(a), length);
            }
        }
        return answer;
    }
    return answer;
}

// Up and with carrier (IFF_LOWER_UP): a pulled cable, or the far end of a veth taken down,
// leaves the device up without carrier, and its routes in place, marked linkdown.
bool deviceCarries(int index) {
    struct {
        nlmsghdr header;
        ifinfomsg link;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.link.ifi_family = AF_UNSPEC;
    request.link.ifi_index = index;
    alignas(nlmsghdr) char buffer[16384];
    ssize_t n = ask(&request.header, buffer, sizeof buffer);
    if (n <= 0) return false;
    auto* h = reinterpret_cast<nlmsghdr*>(buffer);
    if (!NLMSG_OK(h, static_cast<unsigned>(n)) || h->nlmsg_type != RTM_NEWLINK) return false;
    const unsigned flags = static_cast<ifinfomsg*>(NLMSG_DATA(h))->ifi_flags;
    return (flags & IFF_UP) && (flags & IFF_LOWER_UP);
}

}  // namespace

bool hasUsableRoute(const sockaddr_storage& address) {
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return false;
    const RouteAnswer route = askKernel(address);
    if (!route.found) return false;
    if (route.type != RTN_UNICAST && route.type != RTN_LOCAL) return false;
    if (route.outputIndex == 0 || !deviceCarries(route.outputIndex)) return false;
    if (!route.hasSource || isUnspecified(route.source)) return false;
    return scopeOf(route.source) >= scopeOf(address);
}

}  // namespace platform::reachability_detail
