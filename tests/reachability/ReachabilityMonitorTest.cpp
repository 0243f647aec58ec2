#include "platform/reachability/ReachabilityMonitor.h"
#include "platform/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using platform::ReachabilityFlags;
using platform::ReachabilityMonitor;
using namespace std::chrono_literals;

TEST(ReachabilityFlags, TableOfAllEightCombinations) {
    // bits: 1 transient connection, 2 reachable, 4 connection required
    const bool expected[8] = {false, false, true, true, false, false, true, false};
    for (std::uint32_t v = 0; v < 8; ++v) EXPECT_EQ(ReachabilityFlags{v}.isReachable(), expected[v]) << "flags " << v;
    // Other bits count for nothing.
    EXPECT_TRUE(ReachabilityFlags{2u | 0x10000u}.isReachable());
    EXPECT_FALSE(ReachabilityFlags{0x20000u | 4u}.isReachable());
}

TEST(ReachabilityMonitor, CreatedOnlyForNamesThatCanBeHostNames) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"screensaver.orvellum.example", true},
        {"localhost", true},
        {"a-b.c0.example.", true},
        {"10.0.0.1", true},
        {"::1", true},
        {"fe80::1", true},
        {"", false},
        {".", false},
        {"a..b", false},
        {"-a.example", false},
        {"a-.example", false},
        {"a b.example", false},
        {"http://x.example", false},
        {"x.example/path", false},
        {"under_score.example", false},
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

TEST(ReachabilityMonitor, QueryAnswersFromWhatIsKnownWithoutWaiting) {
    // Names the hosts file or the address itself answer: no resolver is asked. Unreachable
    // hosts and slow or silent resolvers are covered in the namespace tests.
    auto literal = ReachabilityMonitor::reachabilityWithHostname("127.0.0.1");
    ASSERT_TRUE(literal);
    EXPECT_TRUE(literal->isReachable()) << "an address needs no lookup";
    EXPECT_EQ(literal->currentFlags().value, ReachabilityFlags::Reachable);

    // A name: the first query starts the lookup and waits for it a moment at most; once it
    // has finished the answer is the route's.
    auto named = ReachabilityMonitor::reachabilityWithHostname("localhost");
    ASSERT_TRUE(named);
    bool reachable = named->isReachable();
    for (int i = 0; i < 500 && !reachable; ++i) {
        std::this_thread::sleep_for(10ms);
        reachable = named->isReachable();
    }
    EXPECT_TRUE(reachable);
}

TEST(ReachabilityMonitor, AMonitorThatCannotStartSaysSoInTheLog) {
    std::mutex m;
    std::vector<std::string> lines;
    platform::setSystemLogObserver([&](const std::string& line) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(line);
    });
    auto monitor = ReachabilityMonitor::reachabilityWithHostname("watcher.orvellum.example");
    // No descriptor left for the netlink socket.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> filler;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    const bool startedAnyway = monitor->startNotifier();
    for (int fd : filler) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    platform::setSystemLogObserver(nullptr);

    EXPECT_FALSE(startedAnyway);
    std::lock_guard<std::mutex> g(m);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Reachability monitor for watcher.orvellum.example cannot start: ", 0), 0u) << lines[0];
}
