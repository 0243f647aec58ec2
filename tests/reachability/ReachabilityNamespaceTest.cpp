// Real link changes inside network namespaces the test makes and removes. Each test sets up
// the namespaces, then runs its own body again inside the client namespace.
#include "platform/reachability/ReachabilityMonitor.h"

#include "TestNetwork.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using platform::ReachabilityMonitor;
using namespace std::chrono_literals;

namespace {

const char* kProbeHost = "probe.orvellum.example";

// In the parent run: make the namespaces and run the body inside them. Gives true in the child.
bool enterNamespace(const std::string& tag, const std::vector<std::string>& hosts, bool blackHole = false) {
    if (!testnet::childNamespace().empty()) return true;
    if (!testnet::isRoot()) {
        ADD_FAILURE() << "unreachable";  // callers skip before this
        return false;
    }
    testnet::TestNetwork net(tag, hosts, blackHole);
    EXPECT_TRUE(net.ok());
    if (net.ok()) {
        EXPECT_EQ(net.runSelfInClient(testnet::currentTestName()), 0) << "the run inside the namespace failed";
    }
    return false;
}

bool setLink(bool up) {
    return testnet::run({"ip", "-n", testnet::childNamespace(), "link", "set", testnet::kClientLink,
                         up ? "up" : "down"}) == 0;
}

struct Reports {
    std::mutex m;
    std::condition_variable cv;
    std::vector<bool> seen;
    std::atomic<int> inHandler{0};
    std::atomic<bool> overlapped{false};

    void install(ReachabilityMonitor& monitor, const std::shared_ptr<Reports>& self) {
        monitor.setReachableBlock([self](ReachabilityMonitor&) { self->add(true); });
        monitor.setUnreachableBlock([self](ReachabilityMonitor&) { self->add(false); });
    }
    void add(bool reachable) {
        if (++inHandler > 1) overlapped = true;
        std::this_thread::sleep_for(1ms);
        {
            std::lock_guard<std::mutex> g(m);
            seen.push_back(reachable);
        }
        --inHandler;
        cv.notify_all();
    }
    // Waits for report number n (0-based) and gives its value.
    std::optional<bool> waitFor(size_t n, std::chrono::seconds timeout = 30s) {
        std::unique_lock<std::mutex> lk(m);
        if (!cv.wait_for(lk, timeout, [&] { return seen.size() > n; })) return std::nullopt;
        return seen[n];
    }
    std::vector<bool> copy() {
        std::lock_guard<std::mutex> g(m);
        return seen;
    }
};

#define SKIP_UNLESS_ROOT()                                                                  \
    if (!testnet::isRoot() && testnet::childNamespace().empty())                            \
        GTEST_SKIP() << "needs root: creates network namespaces with ip netns"

}  // namespace

TEST(ReachabilityInNamespace, LinkDownAndUpGiveOneReportEach) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("link", {kProbeHost})) return;

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    auto reports = std::make_shared<Reports>();
    reports->install(*monitor, reports);
    ASSERT_TRUE(monitor->startNotifier());
    ASSERT_EQ(reports->waitFor(0), std::optional<bool>(true)) << "the report at start";
    EXPECT_TRUE(monitor->isReachable());
    size_t n = 1;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(setLink(false));
        ASSERT_EQ(reports->waitFor(n++), std::optional<bool>(false)) << "flap " << i;
        EXPECT_FALSE(monitor->isReachable());
        ASSERT_TRUE(setLink(true));
        ASSERT_EQ(reports->waitFor(n++), std::optional<bool>(true)) << "flap " << i;
        EXPECT_TRUE(monitor->isReachable());
    }
    // Unrelated traffic on the link changes nothing: no report.
    ASSERT_EQ(testnet::run({"ip", "addr", "add", "10.213.8.1/24", "dev", testnet::kClientLink}), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(reports->copy().size(), n);
    EXPECT_FALSE(reports->overlapped);
}

TEST(ReachabilityInNamespace, TwoHundredRapidFlapsStayInOrder) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("rapid", {kProbeHost})) return;

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    auto reports = std::make_shared<Reports>();
    reports->install(*monitor, reports);
    ASSERT_TRUE(monitor->startNotifier());
    ASSERT_EQ(reports->waitFor(0), std::optional<bool>(true));
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(setLink(false));
        ASSERT_TRUE(setLink(true));
    }
    ASSERT_TRUE(setLink(false));  // ends on a change, so that a last report must come
    bool settled = false;
    for (int i = 0; i < 600 && !settled; ++i) {
        auto seen = reports->copy();
        settled = seen.size() > 1 && !seen.back();
        if (!settled) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(settled) << "no final unreachable report";
    EXPECT_FALSE(monitor->isReachable());
    auto seen = reports->copy();
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << "report " << i << " repeats";
    EXPECT_FALSE(reports->overlapped);
    monitor.reset();  // released while the link may still be settling
    ASSERT_TRUE(setLink(true));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports->copy().size(), seen.size());
}

TEST(ReachabilityInNamespace, SilentResolverHoldsNoCallerLong) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("dns", {}, true)) return;

    // The resolver's address answers nothing: every query would wait its full 10 s time-outs.
    int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    inet_pton(AF_INET, testnet::kSilentResolver, &at.sin_addr);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

    auto monitor = ReachabilityMonitor::reachabilityWithHostname("blackholed.orvellum.example");
    auto reports = std::make_shared<Reports>();
    reports->install(*monitor, reports);
    for (int i = 0; i < 2; ++i) {  // the second one meets the first lookup still hanging
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(monitor->isReachable());
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 6s);
    }
    ASSERT_TRUE(monitor->startNotifier());
    EXPECT_EQ(reports->waitFor(0, 8s), std::optional<bool>(false));
    close(silent);
}
