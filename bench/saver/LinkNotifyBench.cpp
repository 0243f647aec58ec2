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
#include <optional>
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
    // None without a sample: an empty sample has no time.
    std::optional<double> median() const {
        if (ms.empty()) return std::nullopt;
        auto v = ms;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::optional<double> mean() const {
        if (ms.empty()) return std::nullopt;
        double s = 0;
        for (double v : ms) s += v;
        return s / ms.size();
    }
};

// One direction of the change (down, or up): the answers it got and the changes that got none.
struct Direction {
    Stats ours, theirs;
    int changes = 0, missedOurs = 0, missedGio = 0;
};

struct Result {
    Direction down, up;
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
            Direction& d = up ? result.up : result.down;
            ++d.changes;
            if (monitorSeen)
                d.ours.add(std::chrono::duration<double, std::milli>(monitorAt - t0).count());
            else
                ++d.missedOurs;
            if (gioSeen)
                d.theirs.add(std::chrono::duration<double, std::milli>(gioAt - t0).count());
            else
                ++d.missedGio;
        }
        pump(0.4);  // let late signals of this change pass
    }
    if (!up) setLink(prefix, link, true);
    pump(1.0);
    return true;
}

std::string describe(const Stats& stats, int missed, int changes) {
    char line[128];
    if (const auto median = stats.median())
        std::snprintf(line, sizeof line, "median %7.1f  mean %7.1f  missed %2d of %d", *median, *stats.mean(), missed,
                      changes);
    else
        std::snprintf(line, sizeof line, "no sample         missed %2d of %d", missed, changes);
    return line;
}

void print(const char* name, const Direction& d) {
    std::printf("  %-5s ReachabilityMonitor  %s\n", name, describe(d.ours, d.missedOurs, d.changes).c_str());
    std::printf("  %-5s GNetworkMonitor      %s\n", name, describe(d.theirs, d.missedGio, d.changes).c_str());
    const auto ours = d.ours.median(), theirs = d.theirs.median();
    if (ours && theirs && *theirs > 0) std::printf("  %-5s ratio ours/GIO (median) %.2f\n", name, *ours / *theirs);
}

void print(const char* what, int changes, const Result& r) {
    std::printf("%s, %d changes (ms from just before `ip link set` to the first correct answer):\n", what, changes);
    print("down", r.down);
    print("up", r.up);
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
    std::printf("isReachable on the calling thread: median %.3f ms, mean %.3f ms over 200 calls\n", *query.median(),
                *query.mean());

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
