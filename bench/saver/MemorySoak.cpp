// Long runs of the screen saver's page: the RSS of each peer's UI and web process over time.
#include "MemorySoak.h"

#include "BenchProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace bench {
namespace {

struct Sample {
    double seconds = 0;
    long uiKb = 0;
    long webKb = 0;
    long networkKb = 0;
};

struct Running {
    SoakPeer peer;
    Child child;
    std::vector<Sample> samples;
};

Sample sample(pid_t ui, double seconds) {
    Sample s;
    s.seconds = seconds;
    auto family = tree(ui);
    s.uiKb = rssKb(ui);
    for (size_t k = 1; k < family.size(); ++k) {
        const std::string name = commandName(family[k]);
        if (name.rfind("WebKitWebProces", 0) == 0)
            s.webKb += rssKb(family[k]);
        else if (name.rfind("WebKitNetworkPr", 0) == 0)
            s.networkKb += rssKb(family[k]);
    }
    return s;
}

// A full pipe would stall a peer that logs to its stdout.
void drain(int fd) {
    char chunk[4096];
    while (read(fd, chunk, sizeof chunk) > 0) {}
}

// Least-squares slope of kb(seconds) over the samples from `from` on, in MB per hour.
double growthMbPerHour(const std::vector<Sample>& samples, double from, long Sample::*kb) {
    double n = 0, st = 0, sk = 0, stt = 0, stk = 0;
    for (const auto& s : samples) {
        if (s.seconds < from) continue;
        const double k = static_cast<double>(s.*kb);
        n += 1;
        st += s.seconds;
        sk += k;
        stt += s.seconds * s.seconds;
        stk += s.seconds * k;
    }
    const double d = n * stt - st * st;
    return n < 2 || d <= 0 ? 0 : (n * stk - st * sk) / d * 3600.0 / 1024.0;
}

const Sample& firstFrom(const std::vector<Sample>& samples, double from) {
    for (const auto& s : samples)
        if (s.seconds >= from) return s;
    return samples.back();
}

}  // namespace

int runMemorySoak(const std::vector<SoakPeer>& peers, double minutes, double everySeconds, double limitMbPerHour) {
    const double warmUp = std::min(300.0, minutes * 60.0 / 3.0);
    std::vector<Running> running;
    for (const auto& p : peers) {
        Running r{p, spawn(p.argv), {}};
        if (r.child.pid <= 0) {
            std::fprintf(stderr, "saver-bench: cannot start %s\n", p.name.c_str());
            for (auto& other : running) stop(other.child);
            return 2;
        }
        fcntl(r.child.out, F_SETFL, fcntl(r.child.out, F_GETFL) | O_NONBLOCK);
        running.push_back(std::move(r));
    }
    std::printf("memory soak: %zu peers at once, %.0f min, RSS every %.0f s, growth after the first %.1f min\n",
                running.size(), minutes, everySeconds, warmUp / 60.0);
    std::fflush(stdout);

    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    for (long k = 0;; ++k) {
        const double at = k * everySeconds;
        if (at > minutes * 60.0) break;
        std::this_thread::sleep_until(
            t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(at)));
        std::string line;
        for (auto& r : running) {
            drain(r.child.out);
            int ended;
            if (waitpid(r.child.pid, &ended, WNOHANG) != 0) {
                std::fprintf(stderr, "saver-bench: %s ended after %.0f s\n", r.peer.name.c_str(), at);
                r.child.pid = -1;
                status = 2;
                break;
            }
            r.samples.push_back(sample(r.child.pid, at));
            const Sample& s = r.samples.back();
            char part[160];
            std::snprintf(part, sizeof part, "  %s UI %6.1f web %6.1f MB", r.peer.name.c_str(), s.uiKb / 1024.0,
                          s.webKb / 1024.0);
            line += part;
        }
        if (status != 0) break;
        if (k % std::max(1L, static_cast<long>(60.0 / everySeconds)) == 0) {
            std::printf("%6.1f min%s\n", at / 60.0, line.c_str());
            std::fflush(stdout);
        }
    }
    for (auto& r : running) stop(r.child);
    if (status != 0) return status;

    std::printf("%-16s %-8s %13s %13s %15s %22s\n", "peer", "process", "RSS warm (MB)", "RSS end (MB)",
                "end - warm (MB)", "growth after warm-up");
    const struct {
        const char* name;
        long Sample::*kb;
    } processes[] = {{"UI", &Sample::uiKb}, {"web", &Sample::webKb}, {"network", &Sample::networkKb}};
    for (const auto& r : running) {
        const Sample &warm = firstFrom(r.samples, warmUp), &end = r.samples.back();
        for (const auto& p : processes) {
            const double growth = growthMbPerHour(r.samples, warmUp, p.kb);
            const bool within = growth <= limitMbPerHour;
            if (!within) status = 1;
            std::printf("%-16s %-8s %13.1f %13.1f %+15.1f %+13.2f MB/h %s\n", r.peer.name.c_str(), p.name,
                        warm.*p.kb / 1024.0, end.*p.kb / 1024.0, (end.*p.kb - warm.*p.kb) / 1024.0, growth,
                        within ? "ok" : "OVER");
        }
    }
    std::printf("limit: %.1f MB/h per process\n", limitMbPerHour);
    return status;
}

}  // namespace bench
