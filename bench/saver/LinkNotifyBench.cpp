// From a link change to the first correct answer: the reachability monitor (its first report for
// the probe host that matches the new state) side by side with GIO's GNetworkMonitor (the first
// "network-changed" after which g_network_monitor_can_reach gives the new state), in one process,
// inside the network namespaces that run-benchmarks makes. Two kinds of change: the client's own
// link set down and up, and the peer's end (the client's link loses its carrier, a pulled cable).
#include "platform/reachability/ReachabilityMonitor.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

std::mutex mutex;
Clock::time_point monitorAt, gioAt;
bool monitorSeen = false, gioSeen = false;
bool expected = true;  // the state that the change leads to
GSocketConnectable* probe = nullptr;

void onNetworkChanged(GNetworkMonitor* gio, gboolean, gpointer) {
    {
        std::lock_guard<std::mutex> g(mutex);
        if (gioSeen) return;
    }
    const bool reachable = g_network_monitor_can_reach(gio, probe, nullptr, nullptr);
    std::lock_guard<std::mutex> g(mutex);
    if (!gioSeen && reachable == expected) {
        gioSeen = true;
        gioAt = Clock::now();
    }
}

void onReport(bool reachable) {
    std::lock_guard<std::mutex> g(mutex);
    if (!monitorSeen && reachable == expected) {
        monitorSeen = true;
        monitorAt = Clock::now();
    }
}

bool setLink(const std::vector<std::string>& prefix, const std::string& link, bool up) {
    std::vector<std::string> argv = prefix;
    for (const char* a : {"link", "set", link.c_str(), up ? "up" : "down"}) argv.push_back(a);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ip", nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void pump(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(500);
}

struct Stats {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median() {
        auto v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double mean() {
        double s = 0;
        for (double v : ms) s += v;
        return ms.empty() ? 0 : s / ms.size();
    }
};

struct Result {
    Stats ours, theirs;
    Stats oursDown, oursUp, theirsDown, theirsUp;
    int missedOurs = 0, missedGio = 0;
};

// Flips the link `changes` times; each change waits up to 3 s for both correct answers.
bool measure(const std::vector<std::string>& prefix, const std::string& link, int changes, Result& result) {
    bool up = true;
    for (int i = 0; i < changes; ++i) {
        up = !up;
        {
            std::lock_guard<std::mutex> g(mutex);
            monitorSeen = gioSeen = false;
            expected = up;
        }
        const auto t0 = Clock::now();
        if (!setLink(prefix, link, up)) return false;
        const auto deadline = t0 + std::chrono::seconds(3);
        for (;;) {
            g_main_context_iteration(nullptr, FALSE);
            std::lock_guard<std::mutex> g(mutex);
            if ((monitorSeen && gioSeen) || Clock::now() > deadline) break;
            g_usleep(200);
        }
        {
            std::lock_guard<std::mutex> g(mutex);
            const double ours = std::chrono::duration<double, std::milli>(monitorAt - t0).count();
            const double theirs = std::chrono::duration<double, std::milli>(gioAt - t0).count();
            if (monitorSeen) {
                result.ours.add(ours);
                (up ? result.oursUp : result.oursDown).add(ours);
            } else {
                ++result.missedOurs;
            }
            if (gioSeen) {
                result.theirs.add(theirs);
                (up ? result.theirsUp : result.theirsDown).add(theirs);
            } else {
                ++result.missedGio;
            }
        }
        pump(0.4);  // let late signals of this change pass
    }
    if (!up) setLink(prefix, link, true);
    pump(1.0);
    return true;
}

void print(const char* what, int changes, Result& r) {
    std::printf("%s, %d changes (ms from just before `ip link set` to the first correct answer):\n", what, changes);
    std::printf("  ReachabilityMonitor  median %7.1f  mean %7.1f  missed %2d  (down median %7.1f, up median %7.1f)\n",
                r.ours.median(), r.ours.mean(), r.missedOurs, r.oursDown.median(), r.oursUp.median());
    std::printf("  GNetworkMonitor      median %7.1f  mean %7.1f  missed %2d  (down median %7.1f, up median %7.1f)\n",
                r.theirs.median(), r.theirs.mean(), r.missedGio, r.theirsDown.median(), r.theirsUp.median());
    if (r.theirs.median() > 0 && r.ours.median() > 0)
        std::printf("  ratio ours/GIO (median) %.2f\n", r.ours.median() / r.theirs.median());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: link-notify-bench PROBE_HOST LINK CHANGES [PEER_NAMESPACE PEER_LINK]\n");
        return 2;
    }
    const std::string host = argv[1], link = argv[2];
    const int changes = std::atoi(argv[3]);
    probe = g_network_address_new(host.c_str(), 9);
    GNetworkMonitor* gio = g_network_monitor_get_default();
    g_signal_connect(gio, "network-changed", G_CALLBACK(onNetworkChanged), nullptr);
    auto monitor = platform::ReachabilityMonitor::reachabilityWithHostname(host);
    monitor->setReachableBlock([](platform::ReachabilityMonitor&) { onReport(true); });
    monitor->setUnreachableBlock([](platform::ReachabilityMonitor&) { onReport(false); });
    if (!monitor->startNotifier()) return 1;
    pump(1.5);  // both have seen the start state

    // What a query on the calling thread costs: it never waits for a lookup.
    Stats query;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = Clock::now();
        monitor->isReachable();
        query.add(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::printf("isReachable on the calling thread: median %.3f ms, mean %.3f ms over 200 calls\n", query.median(),
                query.mean());

    Result own;
    if (!measure({"ip"}, link, changes, own)) return 1;
    print("own link down and up", changes, own);
    if (argc == 6) {
        Result carrier;
        if (!measure({"ip", "-n", argv[4]}, argv[5], changes, carrier)) return 1;
        print("carrier lost and back (peer end down and up)", changes, carrier);
    }
    return 0;
}
