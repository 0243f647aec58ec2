#pragma once
// Watches whether one host name can be reached: the system resolver gives it an address
// and the kernel has a route to one of them. Reports come on a thread of the monitor's own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct ReachabilityFlags {
    static constexpr std::uint32_t TransientConnection = 1;
    static constexpr std::uint32_t Reachable = 2;
    static constexpr std::uint32_t ConnectionRequired = 4;

    std::uint32_t value = 0;

    // Reachable, unless the connection is both required and transient (a dial-up that is
    // not up yet). No other bit counts.
    bool isReachable() const {
        return (value & Reachable) != 0 && !((value & ConnectionRequired) != 0 && (value & TransientConnection) != 0);
    }
    bool operator==(const ReachabilityFlags& o) const { return value == o.value; }
    bool operator!=(const ReachabilityFlags& o) const { return value != o.value; }
};

class ReachabilityMonitor {
public:
    using Handler = std::function<void(ReachabilityMonitor&)>;

    // nullptr when the name cannot be a DNS host name (or an IP address literal).
    static std::shared_ptr<ReachabilityMonitor> reachabilityWithHostname(const std::string& hostname);

    // Releasing a started monitor is safe: its thread stops at its next wake-up and keeps
    // only state of its own alive until then.
    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    const std::string& hostname() const;

    // The monitor keeps copies; a handler set while reporting applies from the next report.
    void setReachableBlock(Handler handler);
    void setUnreachableBlock(Handler handler);

    // Starts the monitor's thread: the first report once something is known (the first lookup
    // of the name has finished; an IP literal needs none), then one for each change of the
    // flags after a burst of link, address or route messages has settled, or after a new
    // answer for the name. The name is looked up again after each such burst, each change of
    // /etc/resolv.conf or /etc/hosts, and while it does not resolve; at most two lookups run
    // at a time. False, with a log line, when the netlink socket or the thread cannot be had.
    // A second call does nothing and gives true.
    bool startNotifier();

    // The route as it is now to the addresses of the latest finished lookup (not reachable
    // before one has finished). Within 200 ms of the monitor's start it waits for the first
    // lookup until then at most; after that it never waits for the resolver. Right after a
    // report it gives that report's answer unless the network has changed since.
    bool isReachable() const;
    ReachabilityFlags currentFlags() const;

    struct State;

private:
    explicit ReachabilityMonitor(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace platform
