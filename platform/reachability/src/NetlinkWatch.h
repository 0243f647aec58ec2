#pragma once
// A netlink route socket that hears link, address and route changes, IPv4 and IPv6.

namespace platform::reachability_detail {

class NetlinkWatch {
public:
    NetlinkWatch() = default;
    ~NetlinkWatch() { close(); }
    NetlinkWatch(const NetlinkWatch&) = delete;
    NetlinkWatch& operator=(const NetlinkWatch&) = delete;

    bool open();
    void close();
    int fd() const { return fd_; }
    // Reads every queued message without blocking. The content does not matter: any of them
    // may change the route to the host, which the probe looks at afresh.
    void drain();

private:
    int fd_ = -1;
};

}  // namespace platform::reachability_detail
