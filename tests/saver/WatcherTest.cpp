// networkReachability against reports of a monitor that the test stands in for.
#include "networkReachability.h"

#include "SaverTestSupport.h"

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "RunLoopWaits.h"
#include "ReachabilityTesting.h"

#include <gtest/gtest.h>

using namespace savertest;
using platform::ReachabilityFlags;
namespace rt = platform::reachability_testing;

namespace {

struct Heard {
    bool payload = false;
    bool hadPayload = false;
    bool onMainThread = false;
    const void* sender = reinterpret_cast<const void*>(1);
};

// A sender-less observer of "ISREACHABLE".
struct Listener {
    std::vector<Heard> heard;
    std::function<void()> inside;
    Listener() {
        platform::NotificationCenter::defaultCenter().addObserver(this, &Listener::hear, "ISREACHABLE", nullptr);
    }
    ~Listener() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    void hear(const platform::Notification& n) {
        Heard h;
        auto it = n.userInfo.find("ISREACHABLE");
        h.hadPayload = it != n.userInfo.end() && n.userInfo.size() == 1 && std::holds_alternative<bool>(it->second);
        if (h.hadPayload) h.payload = std::get<bool>(it->second);
        h.onMainThread = platform::MainQueue::isMainThread();
        h.sender = n.object;
        heard.push_back(h);
        if (inside) inside();
    }
    bool waitFor(size_t n) {
        return platform::RunLoop::runUntil([&] { return heard.size() >= n; }, 20);
    }
};

class Watcher : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::adoptCurrentThreadAsMain(); }
    void TearDown() override { probeSays(false); }  // never the system's resolver
};

}  // namespace

#ifndef WATCHER_PROBE_HOST_INVALID

TEST_F(Watcher, AnswersNoBeforeStartThenAsksAfreshEachTime) {
    probeSays(true);
    networkReachability watcher;
    EXPECT_FALSE(watcher.isReachable());
    Listener listener;
    watcher.start();
    EXPECT_TRUE(watcher.isReachable());
    probeSays(false);
    EXPECT_FALSE(watcher.isReachable());  // no report came between: the answer is not the last report's
    ASSERT_TRUE(listener.waitFor(1));     // the report at start
}

TEST_F(Watcher, EachReportLogsThenPostsItsAnswerOnTheMainThread) {
    probeSays(false);
    networkReachability watcher;
    Listener listener;
    Events events;
    watcher.start();
    ASSERT_TRUE(listener.waitFor(1));
    for (std::uint32_t v = 0; v < 8; ++v) {
        SCOPED_TRACE("flags " + std::to_string(v));
        const bool reachable = ReachabilityFlags{v}.isReachable();
        events.clear();
        size_t before = listener.heard.size();
        rt::injectReport(ReachabilityFlags{v});
        ASSERT_TRUE(listener.waitFor(before + 1));
        platform::RunLoop::runFor(0.05);
        ASSERT_EQ(listener.heard.size(), before + 1);
        const Heard& h = listener.heard.back();
        EXPECT_TRUE(h.hadPayload);
        EXPECT_EQ(h.payload, reachable);
        EXPECT_TRUE(h.onMainThread);
        EXPECT_EQ(h.sender, nullptr);
        auto all = events.all();
        const std::string line = reachable ? "log REACHABLE!" : "log UNREACHABLE!";
        ASSERT_EQ(std::count(all.begin(), all.end(), line), 1);
        auto at = std::find(all.begin(), all.end(), line);
        ASSERT_NE(at + 1, all.end());
        EXPECT_EQ(*(at + 1), "trace NotificationCenter.post ISREACHABLE");
    }
    // The same answer twice: two notifications.
    size_t before = listener.heard.size();
    rt::injectReport(ReachabilityFlags{ReachabilityFlags::Reachable});
    rt::injectReport(ReachabilityFlags{ReachabilityFlags::Reachable});
    ASSERT_TRUE(listener.waitFor(before + 2));
    EXPECT_TRUE(listener.heard[before].payload && listener.heard[before + 1].payload);
}

TEST_F(Watcher, AReportWaitsUntilEveryObserverHasRun) {
    probeSays(false);
    networkReachability watcher;
    Listener listener;
    watcher.start();
    ASSERT_TRUE(listener.waitFor(1));
    // The observer keeps the main loop turning for a while; if the monitor's handler had
    // returned before it, the next report would be delivered inside it.
    int depth = 0;
    bool nested = false;
    listener.inside = [&] {
        if (++depth > 1) nested = true;
        platform::RunLoop::runFor(0.3);
        --depth;
    };
    rt::injectReport(ReachabilityFlags{ReachabilityFlags::Reachable});
    rt::injectReport(ReachabilityFlags{});
    rt::injectReport(ReachabilityFlags{ReachabilityFlags::Reachable});
    ASSERT_TRUE(listener.waitFor(4));
    EXPECT_FALSE(nested);
    EXPECT_EQ(listener.heard[1].payload, true);
    EXPECT_EQ(listener.heard[2].payload, false);
    EXPECT_EQ(listener.heard[3].payload, true);
}

TEST_F(Watcher, ASenderlessObserverHearsEveryWatcher) {
    probeSays(false);
    Listener listener;
    networkReachability first, second;
    first.start();
    second.start();
    ASSERT_TRUE(listener.waitFor(2));
    size_t before = listener.heard.size();
    rt::injectReport(ReachabilityFlags{ReachabilityFlags::Reachable});
    ASSERT_TRUE(listener.waitFor(before + 2));
    platform::RunLoop::runFor(0.1);
    EXPECT_EQ(listener.heard.size(), before + 2);
}

#else

TEST_F(Watcher, WithNoMonitorForTheProbeHostItStaysSilentAndAnswersNo) {
    probeSays(true);  // the system would say yes: the answer must come from the missing monitor
    networkReachability watcher;
    Listener listener;
    Events events;
    watcher.start();
    EXPECT_FALSE(watcher.isReachable());
    rt::injectReport(ReachabilityFlags{ReachabilityFlags::Reachable});
    platform::RunLoop::runFor(0.5);
    EXPECT_FALSE(watcher.isReachable());
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(events.countPrefix("log "), 0u);
}

#endif
