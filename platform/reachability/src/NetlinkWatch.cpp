#include "NetlinkWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform::reachability_detail {

bool NetlinkWatch::open() {
    close();
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return false;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void NetlinkWatch::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void NetlinkWatch::drain() {
    char buffer[16384];
    for (;;) {
        ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) continue;
        // ENOBUFS: the kernel dropped messages in a storm; the probe that follows covers them.
        if (n < 0 && (errno == EINTR || errno == ENOBUFS)) continue;
        return;
    }
}

}  // namespace platform::reachability_detail
