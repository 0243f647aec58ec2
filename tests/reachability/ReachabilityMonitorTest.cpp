#include "platform/reachability/ReachabilityMonitor.h"
#include "platform/reachability/ReachabilityTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using platform::ReachabilityFlags;
using platform::ReachabilityMonitor;
namespace rt = platform::reachability_testing;
using namespace std::chrono_literals;

TEST(ReachabilityFlags, TableOfAllEightCombinations) {
    // bits: 1 transient connection, 2 reachable, 4 connection required
    const bool expected[8] = {false, false, true, true, false, false, true, false};
    for (std::uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(ReachabilityFlags{v}.isReachable(), expected[v]) << "flags " << v;
    // Other bits count for nothing.
    EXPECT_TRUE(ReachabilityFlags{2u | 0x10000u}.isReachable());
    EXPECT_FALSE(ReachabilityFlags{0x20000u | 4u}.isReachable());
}

TEST(ReachabilityMonitor, CreatedOnlyForNamesThatCanBeHostNames) {
    struct Case { const char* name; bool ok; } cases[] = {
        {"screensaver.orvellum.example", true}, {"localhost", true}, {"a-b.c0.example.", true},
        {"10.0.0.1", true}, {"::1", true}, {"fe80::1", true},
        {"", false}, {".", false}, {"a..b", false}, {"-a.example", false}, {"a-.example", false},
        {"a b.example", false}, {"http://x.example", false}, {"x.example/path", false}, {"under_score.example", false},
        {"caf\xc3\xa9.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReachabilityMonitor::reachabilityWithHostname(c.name) != nullptr, c.ok) << '"' << c.name << '"';
    EXPECT_EQ(ReachabilityMonitor::reachabilityWithHostname(std::string(63, 'a') + ".example") != nullptr, true);
    EXPECT_EQ(ReachabilityMonitor::reachabilityWithHostname(std::string(64, 'a') + ".example"), nullptr);
    std::string tooLong;
    for (int i = 0; i < 64; ++i) tooLong += "abc.";
    EXPECT_EQ(ReachabilityMonitor::reachabilityWithHostname(tooLong + "x"), nullptr);
}

TEST(ReachabilityMonitor, QueryResolvesAndFindsARoute) {
    // Names the hosts file or the address itself answer: no resolver is asked. Unreachable
    // hosts and a silent resolver are covered in the namespace tests.
    rt::setProbeOverride(nullptr);
    for (const char* name : {"127.0.0.1", "localhost"}) {
        auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
        ASSERT_TRUE(monitor);
        EXPECT_TRUE(monitor->isReachable()) << name;
        EXPECT_EQ(monitor->currentFlags().value, ReachabilityFlags::Reachable) << name;
    }
}

namespace {
// Records which handler ran, on which thread, in order.
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<bool> reports;
    std::vector<std::thread::id> threads;
    std::atomic<int> entered{0};

    void install(ReachabilityMonitor& monitor, std::shared_ptr<Recorder> self,
                 std::chrono::milliseconds holdInHandler = 0ms) {
        monitor.setReachableBlock([self, holdInHandler](ReachabilityMonitor&) { self->add(true, holdInHandler); });
        monitor.setUnreachableBlock([self, holdInHandler](ReachabilityMonitor&) { self->add(false, holdInHandler); });
    }
    void add(bool reachable, std::chrono::milliseconds hold) {
        ++entered;
        std::this_thread::sleep_for(hold);
        std::lock_guard<std::mutex> g(m);
        reports.push_back(reachable);
        threads.push_back(std::this_thread::get_id());
        cv.notify_all();
    }
    bool waitFor(size_t n, std::chrono::seconds timeout = 20s) {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, timeout, [&] { return reports.size() >= n; });
    }
    size_t count() {
        std::lock_guard<std::mutex> g(m);
        return reports.size();
    }
};

struct OverrideGuard {
    explicit OverrideGuard(ReachabilityFlags flags) {
        rt::setProbeOverride([flags](const std::string&) { return std::optional<ReachabilityFlags>(flags); });
    }
    // Monitors released by a test may still be winding down: they get "not reachable", never
    // the system resolver for their made-up names.
    ~OverrideGuard() {
        rt::setProbeOverride([](const std::string&) { return std::optional<ReachabilityFlags>(ReachabilityFlags{}); });
    }
};
}  // namespace

TEST(ReachabilityMonitor, ReportsAtStartThenOneHandlerPerReportInOrderOnItsOwnThread) {
    OverrideGuard probe{ReachabilityFlags{ReachabilityFlags::Reachable}};
    auto monitor = ReachabilityMonitor::reachabilityWithHostname("screensaver.orvellum.example");
    auto rec = std::make_shared<Recorder>();
    rec->install(*monitor, rec);
    ASSERT_TRUE(monitor->startNotifier());
    EXPECT_TRUE(monitor->startNotifier());  // a second start adds no second thread
    ASSERT_TRUE(rec->waitFor(1));
    std::vector<bool> expected{true};
    for (std::uint32_t v = 0; v < 8; ++v)
        for (int repeat = 0; repeat < 2; ++repeat) {  // same flags twice: two reports
            rt::injectReport(ReachabilityFlags{v});
            expected.push_back(ReachabilityFlags{v}.isReachable());
        }
    ASSERT_TRUE(rec->waitFor(expected.size()));
    std::lock_guard<std::mutex> g(rec->m);
    EXPECT_EQ(rec->reports, expected);
    for (auto id : rec->threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, rec->threads.front());
    }
}

TEST(ReachabilityMonitor, NoReportWithoutStartAndNoneAfterRelease) {
    OverrideGuard probe{ReachabilityFlags{ReachabilityFlags::Reachable}};
    auto idle = ReachabilityMonitor::reachabilityWithHostname("idle.orvellum.example");
    auto idleRec = std::make_shared<Recorder>();
    idleRec->install(*idle, idleRec);

    auto monitor = ReachabilityMonitor::reachabilityWithHostname("screensaver.orvellum.example");
    auto rec = std::make_shared<Recorder>();
    rec->install(*monitor, rec, 200ms);  // slow handler: the release lands while it runs
    ASSERT_TRUE(monitor->startNotifier());
    rt::injectReport(ReachabilityFlags{});
    rt::injectReport(ReachabilityFlags{});
    for (int i = 0; i < 2000 && rec->entered == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(rec->entered, 1);
    monitor.reset();  // released without any stop, in the middle of the report at start
    ASSERT_TRUE(rec->waitFor(1));
    rt::injectReport(ReachabilityFlags{ReachabilityFlags::Reachable});
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(rec->count(), 1u);  // the queued and the later reports never ran
    EXPECT_EQ(idleRec->count(), 0u);
}
