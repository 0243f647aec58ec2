// Real link changes inside network namespaces the test makes and removes. Each test sets up
// the namespaces, then runs its own body again inside the client namespace.
#include "platform/reachability/ReachabilityMonitor.h"

#include "DnsResponder.h"
#include "TestNetwork.h"

#include "platform/foundation/SystemLog.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using platform::ReachabilityMonitor;
using namespace std::chrono_literals;

namespace {

const char* kProbeHost = "probe.orvellum.example";

// In the parent run: make the namespaces and run the body inside them. Gives true in the child.
bool enterNamespace(const std::string& tag, const std::vector<std::string>& hosts, bool blackHole = false) {
    if (!testnet::childNamespace().empty()) {
        // A new link gets its carrier a moment after it is up; the body starts from a link
        // that carries.
        for (int i = 0; i < 300; ++i) {
            std::ifstream state(std::string("/sys/class/net/") + testnet::kClientLink + "/operstate");
            std::string word;
            if (state >> word && word == "up") break;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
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
    return testnet::run(
               {"ip", "-n", testnet::childNamespace(), "link", "set", testnet::kClientLink, up ? "up" : "down"}) == 0;
}

bool ip(std::vector<std::string> argv) {
    argv.insert(argv.begin(), "ip");
    return testnet::run(argv) == 0;
}

std::string peerNamespace() { return testnet::peerOf(testnet::childNamespace()); }

bool setPeerLink(bool up) { return ip({"-n", peerNamespace(), "link", "set", "orv1", up ? "up" : "down"}); }

// Every report with what the monitor's query said inside the handler, and on which thread.
struct Reports {
    std::mutex m;
    std::condition_variable cv;
    std::vector<bool> seen;
    std::vector<bool> queried;
    std::set<std::thread::id> threads;
    std::atomic<int> inHandler{0};
    std::atomic<bool> overlapped{false};

    void install(ReachabilityMonitor& monitor, const std::shared_ptr<Reports>& self,
                 std::chrono::milliseconds hold = 1ms) {
        monitor.setReachableBlock([self, hold](ReachabilityMonitor& m) { self->add(m, true, hold); });
        monitor.setUnreachableBlock([self, hold](ReachabilityMonitor& m) { self->add(m, false, hold); });
    }
    void add(ReachabilityMonitor& monitor, bool reachable, std::chrono::milliseconds hold) {
        if (++inHandler > 1) overlapped = true;
        const bool answer = monitor.isReachable();
        std::this_thread::sleep_for(hold);
        {
            std::lock_guard<std::mutex> g(m);
            seen.push_back(reachable);
            queried.push_back(answer);
            threads.insert(std::this_thread::get_id());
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
    // Waits until the latest report says `value`.
    bool waitForLatest(bool value, std::chrono::seconds timeout = 30s) {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, timeout, [&] { return !seen.empty() && seen.back() == value; });
    }
    std::vector<bool> copy() {
        std::lock_guard<std::mutex> g(m);
        return seen;
    }
};

std::shared_ptr<Reports> started(ReachabilityMonitor& monitor) {
    auto reports = std::make_shared<Reports>();
    reports->install(monitor, reports);
    EXPECT_TRUE(monitor.startNotifier());
    return reports;
}

#define SKIP_UNLESS_ROOT()                                       \
    if (!testnet::isRoot() && testnet::childNamespace().empty()) \
    GTEST_SKIP() << "cannot make network namespaces: " << testnet::whyNoNamespaces()

}  // namespace

TEST(ReachabilityInNamespace, LinkDownAndUpGiveOneReportEach) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("link", {kProbeHost})) return;

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    auto reports = std::make_shared<Reports>();
    reports->install(*monitor, reports);
    ASSERT_TRUE(monitor->startNotifier());
    EXPECT_TRUE(monitor->startNotifier());  // a second start adds no second thread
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
    std::lock_guard<std::mutex> g(reports->m);
    EXPECT_EQ(reports->queried, reports->seen) << "the query inside a handler agrees with its report";
    ASSERT_EQ(reports->threads.size(), 1u);
    EXPECT_NE(*reports->threads.begin(), std::this_thread::get_id());
}

TEST(ReachabilityInNamespace, NoReportWithoutStartAndNoneAfterRelease) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("release", {kProbeHost})) return;
    auto idle = ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    auto idleReports = std::make_shared<Reports>();
    idleReports->install(*idle, idleReports);
    idle->isReachable();  // a query alone starts its lookup, but no reports

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    auto reports = std::make_shared<Reports>();
    reports->install(*monitor, reports, 300ms);  // slow handler: the release lands while it runs
    ASSERT_TRUE(monitor->startNotifier());
    for (int i = 0; i < 2000 && reports->inHandler == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(reports->inHandler, 1);
    monitor.reset();  // released without any stop, in the middle of the report at start
    ASSERT_TRUE(reports->waitFor(0).has_value());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(setLink(false));
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(setLink(true));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(reports->copy().size(), 1u);
    EXPECT_TRUE(idleReports->copy().empty());
    EXPECT_TRUE(idle->isReachable()) << "the query's own lookup has finished by now";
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

namespace {

// The resolver address answers nothing: each lookup waits out the whole time-out.
struct SilentResolver {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    SilentResolver() {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, testnet::kSilentResolver, &at.sin_addr);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    }
    ~SilentResolver() { close(fd); }
};

bool resolverIs(const std::string& conf) {
    return testnet::rewriteNamespaceFile(testnet::childNamespace(), "resolv.conf", conf);
}

std::string peerResolver(int timeoutSeconds) {
    return "nameserver " + std::string(testnet::kPeerAddress) + "\noptions timeout:" + std::to_string(timeoutSeconds) +
           " attempts:1\n";
}

double millisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

TEST(ReachabilityInNamespace, SilentResolverHoldsNoCallerAndNoRelease) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("dns", {}, true)) return;
    SilentResolver silent;

    auto monitor = ReachabilityMonitor::reachabilityWithHostname("blackholed.orvellum.example");
    auto reports = std::make_shared<Reports>();
    reports->install(*monitor, reports);
    ASSERT_TRUE(monitor->startNotifier());
    // The main thread asks twice right after start, as the view does: neither waits for the
    // lookup that hangs.
    for (int i = 0; i < 2; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(monitor->isReachable());
        EXPECT_LT(millisecondsSince(t0), 1000.0);  // a lookup would hold it for 30 s
    }
    // Nothing is known until the lookup gives up, 30 s from now: no report says otherwise.
    EXPECT_EQ(reports->waitFor(0, 3s), std::nullopt);
    // Released while its lookup still hangs: at once, and nothing is reported after.
    auto t0 = std::chrono::steady_clock::now();
    monitor.reset();
    EXPECT_LT(millisecondsSince(t0), 1000.0);  // a lookup would hold it for 30 s
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(reports->copy().empty());
}

TEST(ReachabilityInNamespace, TheFirstQueryWaitsForAQuickFirstLookup) {
    SKIP_UNLESS_ROOT();
    const char* name = "dns.orvellum.example";
    if (!enterNamespace("firstquery", {})) return;
    ASSERT_TRUE(resolverIs(peerResolver(5)));
    testnet::DnsResponder dns(peerNamespace(), name, testnet::kPeerAddress, 0.05);
    ASSERT_TRUE(dns.listening());

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
    auto reports = started(*monitor);
    EXPECT_TRUE(monitor->isReachable()) << "the answer is 50 ms away";
    EXPECT_TRUE(monitor->isReachable());
    ASSERT_TRUE(reports->waitForLatest(true, 10s));
    EXPECT_EQ(reports->copy(), std::vector<bool>{true}) << "a report before the lookup had finished";
}

TEST(ReachabilityInNamespace, LostCarrierIsNoRoute) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("carrier", {kProbeHost})) return;

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    auto reports = started(*monitor);
    ASSERT_EQ(reports->waitFor(0), std::optional<bool>(true));
    for (int i = 0; i < 3; ++i) {
        // The far end goes down: the route stays, marked linkdown, and a connect would pass.
        ASSERT_TRUE(setPeerLink(false));
        ASSERT_EQ(reports->waitFor(1 + 2 * i), std::optional<bool>(false)) << "round " << i;
        EXPECT_FALSE(monitor->isReachable());
        ASSERT_TRUE(setPeerLink(true));
        ASSERT_EQ(reports->waitFor(2 + 2 * i), std::optional<bool>(true)) << "round " << i;
        EXPECT_TRUE(monitor->isReachable());
    }
}

TEST(ReachabilityInNamespace, ARouteWithoutUsableSourceAddressIsNoRoute) {
    SKIP_UNLESS_ROOT();
    const char* v4 = "v4.orvellum.example";
    const char* v6 = "v6.orvellum.example";
    if (!enterNamespace("source", {kProbeHost})) return;
    const std::string link = testnet::kClientLink;
    ASSERT_TRUE(testnet::rewriteNamespaceFile(
        testnet::childNamespace(), "hosts",
        std::string("127.0.0.1 localhost\n10.213.50.5 ") + v4 + "\nfd12:3456::2 " + v6 + "\n"));

    {
        SCOPED_TRACE("IPv4: a default route on a device with no address, src 0.0.0.0");
        auto monitor = ReachabilityMonitor::reachabilityWithHostname(v4);
        ASSERT_TRUE(ip({"-4", "addr", "flush", "dev", link}));
        ASSERT_TRUE(ip({"route", "add", "default", "dev", link}));
        auto reports = started(*monitor);
        EXPECT_EQ(reports->waitFor(0), std::optional<bool>(false));
        EXPECT_FALSE(monitor->isReachable());
        ASSERT_TRUE(ip({"addr", "add", std::string(testnet::kClientAddress) + "/24", "dev", link}));
        EXPECT_TRUE(reports->waitForLatest(true, 10s)) << "an address comes: a source there is";
        EXPECT_TRUE(monitor->isReachable());
    }
    {
        SCOPED_TRACE("IPv6: a default route with a link-local, then a tentative address only");
        std::ofstream("/proc/sys/net/ipv6/conf/" + link + "/dad_transmits") << 3;
        ASSERT_TRUE(ip({"-6", "route", "add", "default", "dev", link}));
        auto monitor = ReachabilityMonitor::reachabilityWithHostname(v6);
        auto reports = started(*monitor);
        EXPECT_EQ(reports->waitFor(0), std::optional<bool>(false));
        EXPECT_FALSE(monitor->isReachable());
        ASSERT_TRUE(ip({"-6", "addr", "add", "fd12:3456::1/64", "dev", link}));
        std::this_thread::sleep_for(500ms);  // address detection takes three seconds
        EXPECT_FALSE(monitor->isReachable()) << "a tentative address is no source";
        EXPECT_EQ(reports->copy(), std::vector<bool>{false});
        EXPECT_TRUE(reports->waitForLatest(true, 15s)) << "the address is no longer tentative";
        EXPECT_TRUE(monitor->isReachable());
    }
}

TEST(ReachabilityInNamespace, AResolverThatComesBackIsNoticed) {
    SKIP_UNLESS_ROOT();
    const char* name = "dns.orvellum.example";
    if (!enterNamespace("recover", {})) return;
    ASSERT_TRUE(resolverIs(peerResolver(1)));

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
    auto reports = started(*monitor);
    ASSERT_EQ(reports->waitFor(0), std::optional<bool>(false)) << "nothing answers at the resolver's address";
    std::this_thread::sleep_for(1500ms);
    // No route or link changes from here on: only looking the name up again can notice it.
    testnet::DnsResponder dns(peerNamespace(), name, testnet::kPeerAddress);
    ASSERT_TRUE(dns.listening());
    EXPECT_TRUE(reports->waitForLatest(true, 20s));
    EXPECT_TRUE(monitor->isReachable());
}

TEST(ReachabilityInNamespace, AChangedResolverConfigurationIsNoticedAtOnce) {
    SKIP_UNLESS_ROOT();
    const char* name = "dns.orvellum.example";
    if (!enterNamespace("resolvconf", {}, true)) return;  // a resolver that hangs every lookup
    SilentResolver silent;
    testnet::DnsResponder dns(peerNamespace(), name, testnet::kPeerAddress);
    ASSERT_TRUE(dns.listening());

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
    auto reports = started(*monitor);
    EXPECT_FALSE(monitor->isReachable());
    ASSERT_TRUE(resolverIs(peerResolver(1)));
    // The lookup that hangs would give up only after 30 s.
    EXPECT_TRUE(reports->waitForLatest(true, 15s));
    EXPECT_EQ(reports->copy(), std::vector<bool>{true});
    EXPECT_TRUE(monitor->isReachable());
}

namespace {
// /etc/resolv.conf as systemd-resolved makes it: a link to a file in a folder of its own. The
// run inside the namespace has a mount namespace of its own (ip netns exec makes it); an
// overlay on /etc there gives it a resolv.conf that is a link, into a folder on a tmpfs.
struct LinkedResolverConfiguration {
    std::string root, folder, target;
    bool ok = false;
    LinkedResolverConfiguration() {
        char t[] = "/tmp/orvt-etc-XXXXXX";
        if (!mkdtemp(t)) return;
        root = t;
        if (mount("tmpfs", root.c_str(), "tmpfs", 0, "size=1m") != 0) return;
        for (const char* d : {"/upper", "/work", "/resolve"}) mkdir((root + d).c_str(), 0755);
        const std::string options = "lowerdir=/etc,upperdir=" + root + "/upper,workdir=" + root + "/work";
        if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) return;
        folder = root + "/resolve";
        target = folder + "/stub-resolv.conf";
        unlink("/etc/resolv.conf");
        ok = symlink(target.c_str(), "/etc/resolv.conf") == 0;
    }
    // As the resolver services do: a new file in the folder, renamed over the old one.
    bool replace(const std::string& text) {
        const std::string scratch = folder + "/.stub-resolv.conf.new";
        std::ofstream(scratch) << text;
        return rename(scratch.c_str(), target.c_str()) == 0;
    }
    ~LinkedResolverConfiguration() {
        umount2("/etc", MNT_DETACH);
        if (!root.empty()) {
            umount2(root.c_str(), MNT_DETACH);
            rmdir(root.c_str());
        }
    }
};
}  // namespace

TEST(ReachabilityInNamespace, AResolverConfigurationBehindALinkIsWatchedToo) {
    SKIP_UNLESS_ROOT();
    const char* name = "dns.orvellum.example";
    if (!enterNamespace("resolvlink", {}, true)) return;
    SilentResolver silent;
    testnet::DnsResponder dns(peerNamespace(), name, testnet::kPeerAddress);
    ASSERT_TRUE(dns.listening());
    LinkedResolverConfiguration conf;
    ASSERT_TRUE(conf.ok) << "overlay on /etc: " << std::strerror(errno);
    ASSERT_TRUE(
        conf.replace("nameserver " + std::string(testnet::kSilentResolver) + "\noptions timeout:30 attempts:1\n"));

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
    auto reports = started(*monitor);
    EXPECT_FALSE(monitor->isReachable());
    ASSERT_TRUE(conf.replace(peerResolver(1)));
    EXPECT_TRUE(reports->waitForLatest(true, 15s)) << "the lookup that hangs would give up only after 30 s";
    monitor.reset();
}

TEST(ReachabilityInNamespace, ASlowResolverStillResolves) {
    SKIP_UNLESS_ROOT();
    const char* name = "slow.orvellum.example";
    if (!enterNamespace("slow", {})) return;
    ASSERT_TRUE(resolverIs(peerResolver(8)));
    testnet::DnsResponder dns(peerNamespace(), name, testnet::kPeerAddress, 3.0);
    ASSERT_TRUE(dns.listening());

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
    auto reports = started(*monitor);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(monitor->isReachable());      // the answer is three seconds away
    EXPECT_LT(millisecondsSince(t0), 1000.0);  // it does not wait for the lookup
    ASSERT_TRUE(reports->waitForLatest(true, 20s)) << "the answer after three seconds counts";
    EXPECT_EQ(reports->copy(), std::vector<bool>{true}) << "a report before the lookup had finished";
    EXPECT_TRUE(monitor->isReachable());
}

namespace {
size_t entriesIn(const char* folder) {
    size_t n = 0;
    if (DIR* d = opendir(folder)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
}  // namespace

TEST(ReachabilityInNamespace, AThousandFlapsLeaveThreadsDescriptorsAndMemoryFlat) {
    SKIP_UNLESS_ROOT();
    if (!enterNamespace("flat", {kProbeHost})) return;
    auto monitor = ReachabilityMonitor::reachabilityWithHostname(kProbeHost);
    auto reports = started(*monitor);
    ASSERT_EQ(reports->waitFor(0), std::optional<bool>(true));
    auto flap = [](int times) {
        for (int i = 0; i < times; ++i) {
            if (!setPeerLink(false) || !setPeerLink(true)) return false;
        }
        return true;
    };
    ASSERT_TRUE(flap(50));  // warm-up
    ASSERT_TRUE(reports->waitForLatest(true));
    std::this_thread::sleep_for(500ms);
    const size_t threads = entriesIn("/proc/self/task"), descriptors = entriesIn("/proc/self/fd");
    const long rss = residentKilobytes();
    ASSERT_TRUE(flap(1000));
    ASSERT_TRUE(reports->waitForLatest(true));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(entriesIn("/proc/self/task"), threads);
    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptors);
    EXPECT_LT(residentKilobytes() - rss, 2048) << "kB";
}

namespace {
std::string silentResolver(const std::string& options) {
    return "nameserver " + std::string(testnet::kSilentResolver) + "\noptions " + options + "\n";
}
}  // namespace

TEST(ReachabilityInNamespace, ResolverChurnKeepsTwoLookupsAtMostAndTheNewestAnswers) {
    SKIP_UNLESS_ROOT();
    const char* name = "dns.orvellum.example";
    if (!enterNamespace("churn", {}, true)) return;
    // No IPv6 on the link: its address detection would end within the churn, a network change
    // that starts a lookup of its own.
    std::ofstream(std::string("/proc/sys/net/ipv6/conf/") + testnet::kClientLink + "/disable_ipv6") << 1;
    SilentResolver silent;
    testnet::DnsResponder dns(peerNamespace(), name, testnet::kPeerAddress);
    ASSERT_TRUE(dns.listening());
    struct Churn {
        const char* what;
        int rewrites;
        std::chrono::milliseconds apart;
        const char* options;  // of the silent resolver: how long each lookup hangs
    } churns[] = {
        {"fast rewrites, lookups that would hang for minutes", 100, 50ms, "timeout:30 attempts:5"},
        {"slower rewrites, lookups that hang for seconds", 10, 700ms, "timeout:3 attempts:1"},
    };
    for (const Churn& c : churns) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(resolverIs(silentResolver(c.options)));
        const size_t before = entriesIn("/proc/self/task");
        size_t most = before;
        auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
        auto reports = started(*monitor);
        for (int i = 0; i < c.rewrites; ++i) {
            // Each text differs: each is a configuration of its own.
            ASSERT_TRUE(resolverIs("# " + std::to_string(i) + "\n" + silentResolver(c.options)));
            for (auto until = std::chrono::steady_clock::now() + c.apart; std::chrono::steady_clock::now() < until;) {
                most = std::max(most, entriesIn("/proc/self/task"));
                std::this_thread::sleep_for(5ms);
            }
        }
        ASSERT_TRUE(resolverIs(peerResolver(1)));
        EXPECT_TRUE(reports->waitForLatest(true, 20s)) << "the newest configuration answers";
        EXPECT_LE(most, before + 3) << "the monitor's thread and two lookups";
        monitor.reset();
        std::this_thread::sleep_for(1s);
        EXPECT_LE(entriesIn("/proc/self/task"), before + 2) << "lookups that outlive the monitor";
    }
}

namespace {
// An address that no route leads to from the client namespace.
constexpr const char* kNowhere = "10.213.99.5";
}  // namespace

TEST(ReachabilityInNamespace, AnAnswerThatMovesIsSeenAfterALinkFlap) {
    SKIP_UNLESS_ROOT();
    const char* name = "dns.orvellum.example";
    if (!enterNamespace("moved", {})) return;
    ASSERT_TRUE(resolverIs(peerResolver(1)));
    std::optional<testnet::DnsResponder> dns;
    dns.emplace(peerNamespace(), name, kNowhere);
    ASSERT_TRUE(dns->listening());

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
    auto reports = started(*monitor);
    ASSERT_EQ(reports->waitFor(0), std::optional<bool>(false));
    dns.reset();
    dns.emplace(peerNamespace(), name, testnet::kPeerAddress);  // the service has moved
    ASSERT_TRUE(dns->listening());
    ASSERT_TRUE(setLink(false));
    ASSERT_TRUE(setLink(true));
    EXPECT_TRUE(reports->waitForLatest(true, 15s));
    EXPECT_TRUE(monitor->isReachable());
}

TEST(ReachabilityInNamespace, AnEditOfTheHostsFileIsLookedUpAgain) {
    SKIP_UNLESS_ROOT();
    const std::string name = "hosts.orvellum.example";
    if (!enterNamespace("hosts", {})) return;
    auto hostsSay = [&](const std::string& address) {
        return testnet::rewriteNamespaceFile(testnet::childNamespace(), "hosts",
                                             "127.0.0.1 localhost\n" + address + " " + name + "\n");
    };
    ASSERT_TRUE(hostsSay(kNowhere));

    auto monitor = ReachabilityMonitor::reachabilityWithHostname(name);
    auto reports = started(*monitor);
    ASSERT_EQ(reports->waitFor(0), std::optional<bool>(false));
    ASSERT_TRUE(hostsSay(testnet::kPeerAddress));  // no link, address or route changes
    EXPECT_TRUE(reports->waitForLatest(true, 15s));
    EXPECT_TRUE(monitor->isReachable());
}
