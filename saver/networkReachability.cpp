#include "networkReachability.h"

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/reachability/ReachabilityMonitor.h"

namespace {

const char* const kProbeHost = ORVELLUM_PROBE_HOST;

// The handlers capture nothing: they reach the views only through the default centre,
// so a report that comes after the watcher is gone finds nothing stale.
void postReachability(bool reachable) {
    platform::MainQueue::sync([reachable] {
        platform::systemLog(reachable ? "REACHABLE!" : "UNREACHABLE!");
        platform::UserInfo userInfo{{"ISREACHABLE", platform::Value(reachable)}};
        platform::NotificationCenter::defaultCenter().postNotificationName("ISREACHABLE", nullptr, userInfo);
    });
}

}  // namespace

void networkReachability::start() {
    reach = platform::ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    if (!reach) return;
    reach->setReachableBlock([](platform::ReachabilityMonitor&) { postReachability(true); });
    reach->setUnreachableBlock([](platform::ReachabilityMonitor&) { postReachability(false); });
    reach->startNotifier();
}

bool networkReachability::isReachable() {
    if (!reach) return false;
    return reach->isReachable();
}
