#pragma once
// Tells the view whether the probe host can be reached, and posts "ISREACHABLE" on the main
// thread at every report of its monitor.

#include <memory>

namespace platform {
class ReachabilityMonitor;
}

class networkReachability {
public:
    void start();
    bool isReachable();

private:
    std::shared_ptr<platform::ReachabilityMonitor> reach;
};
