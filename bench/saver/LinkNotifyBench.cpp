// From a link change to the notification: the reachability monitor (its report for the probe
// host) side by side with GIO's GNetworkMonitor ("network-changed"), in one process, inside the
// network namespace that run-benchmarks makes.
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

void onNetworkChanged(GNetworkMonitor*, gboolean, gpointer) {
    std::lock_guard<std::mutex> g(mutex);
    if (!gioSeen) {
        gioSeen = true;
        gioAt = Clock::now();
    }
}

void onReport(platform::ReachabilityMonitor&) {
    std::lock_guard<std::mutex> g(mutex);
    if (!monitorSeen) {
        monitorSeen = true;
        monitorAt = Clock::now();
    }
}

bool setLink(const std::string& link, bool up) {
    const char* argv[] = {"ip", "link", "set", link.c_str(), up ? "up" : "down", nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "ip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: link-notify-bench PROBE_HOST LINK CHANGES\n");
        return 2;
    }
    const std::string host = argv[1], link = argv[2];
    const int changes = std::atoi(argv[3]);
    GNetworkMonitor* gio = g_network_monitor_get_default();
    g_signal_connect(gio, "network-changed", G_CALLBACK(onNetworkChanged), nullptr);
    auto monitor = platform::ReachabilityMonitor::reachabilityWithHostname(host);
    monitor->setReachableBlock(onReport);
    monitor->setUnreachableBlock(onReport);
    if (!monitor->startNotifier()) return 1;
    pump(1.0);  // both have seen the start state
    Stats ours, theirs;
    int missedOurs = 0, missedGio = 0;
    bool up = true;
    for (int i = 0; i < changes; ++i) {
        up = !up;
        {
            std::lock_guard<std::mutex> g(mutex);
            monitorSeen = gioSeen = false;
        }
        const auto t0 = Clock::now();
        if (!setLink(link, up)) return 1;
        const auto deadline = t0 + std::chrono::seconds(3);
        for (;;) {
            g_main_context_iteration(nullptr, FALSE);
            std::lock_guard<std::mutex> g(mutex);
            if ((monitorSeen && gioSeen) || Clock::now() > deadline) break;
            g_usleep(200);
        }
        {
            std::lock_guard<std::mutex> g(mutex);
            if (monitorSeen) ours.add(std::chrono::duration<double, std::milli>(monitorAt - t0).count());
            else ++missedOurs;
            if (gioSeen) theirs.add(std::chrono::duration<double, std::milli>(gioAt - t0).count());
            else ++missedGio;
        }
        pump(0.4);  // let late signals of this change pass
    }
    std::printf("link change -> notification over %d changes (ms, from just before `ip link set`):\n", changes);
    std::printf("  ReachabilityMonitor  median %6.1f  mean %6.1f  missed %d\n", ours.median(), ours.mean(), missedOurs);
    std::printf("  GNetworkMonitor      median %6.1f  mean %6.1f  missed %d\n", theirs.median(), theirs.mean(), missedGio);
    if (theirs.median() > 0) std::printf("  ratio ours/GIO (median) %.2f\n", ours.median() / theirs.median());
    return 0;
}
