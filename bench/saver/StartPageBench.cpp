// Which page saver-host asks for first, and when, while the probe host's name comes from a
// resolver that answers after a delay (or never). Run by run-benchmarks inside a network
// namespace whose resolv.conf names 127.0.0.1, with a virtual display: for each delay it starts
// the tests' DNS responder on 127.0.0.1 and one saver-host, and reads the host's log lines.
#include "BenchProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace bench;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kRemotePage = ORVELLUM_REMOTE_PAGE_URL;
// Long enough for the slowest answer to be seen, short of the resolver's own time-out (5 s, twice).
constexpr double kWindowSeconds = 5.0;

struct Case {
    const char* label;
    double delaySeconds;  // the responder's; an hour is a resolver that never answers
};

struct Start {
    std::optional<double> firstRequestMs, remoteRequestMs;
    bool firstIsRemote = false;
    int requests = 0;
    std::vector<std::string> reports;  // REACHABLE! and UNREACHABLE!, in order
};

// The DNS responder of the tests, on 127.0.0.1 of this namespace; waits until it listens.
pid_t startResponder(const std::string& script, const std::string& name, const std::string& address, double delay,
                     const std::string& readyFile) {
    unlink(readyFile.c_str());
    std::vector<std::string> argv = {"python3", script, "127.0.0.1", name, address, std::to_string(delay), readyFile};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    struct stat st;
    for (int i = 0; i < 500; ++i) {
        if (stat(readyFile.c_str(), &st) == 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

void stopResponder(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The message of a log line ("YYYY-MM-DD HH:MM:SS.mmm name[pid] message").
std::string messageOf(const std::string& line) {
    const size_t close = line.find("] ");
    return line.size() > 24 && line[4] == '-' && close != std::string::npos ? line.substr(close + 2) : std::string();
}

bool isLocalPage(const std::string& m) {
    return m.rfind("file://", 0) == 0 && m.find("/public/screensaver.html?screensaver=1") != std::string::npos;
}

Start watchStart(const std::vector<std::string>& argv) {
    Start s;
    const auto t0 = Clock::now();
    Child child = spawn(argv, true);
    std::string buffer;
    const auto end = t0 + std::chrono::duration<double>(kWindowSeconds);
    while (Clock::now() < end) {
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        pollfd p{child.out, POLLIN, 0};
        if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(child.out, chunk, sizeof chunk);
        if (n <= 0) break;
        const double at = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        buffer.append(chunk, static_cast<size_t>(n));
        for (size_t nl; (nl = buffer.find('\n')) != std::string::npos; buffer.erase(0, nl + 1)) {
            const std::string m = messageOf(buffer.substr(0, nl));
            if (m == "REACHABLE!" || m == "UNREACHABLE!") s.reports.push_back(m);
            const bool remote = m == kRemotePage;
            if (!remote && !isLocalPage(m)) continue;
            if (s.requests++ == 0) {
                s.firstRequestMs = at;
                s.firstIsRemote = remote;
            }
            if (remote && !s.remoteRequestMs) s.remoteRequestMs = at;
        }
    }
    stop(child);
    return s;
}

std::string milliseconds(const std::optional<double>& ms) {
    if (!ms) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", *ms);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: start-page-bench DIST_DIR DNS_RESPONDER ANSWER_ADDRESS\n");
        return 2;
    }
    const std::string dist = argv[1], responder = argv[2], answer = argv[3];
    const std::string bundle = dist + "/Brennex-Orvellum.saver";
    if (access((bundle + "/Contents/Info.plist").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "start-page-bench: no bundle at %s\n", bundle.c_str());
        return 1;
    }
    if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
    char folder[] = "/tmp/orvb-dns-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string ready = std::string(folder) + "/ready";

    const Case cases[] = {{"0 ms", 0}, {"100 ms", 0.1}, {"500 ms", 0.5}, {"2000 ms", 2.0}, {"silent", 3600}};
    std::printf("Resolver delay for %s; ms from launching saver-host, first %.0f s of each start:\n",
                ORVELLUM_PROBE_HOST, kWindowSeconds);
    std::printf("  %-9s %-12s %14s %16s %9s  %s\n", "delay", "first page", "first request", "remote request",
                "requests", "reports");
    int status = 0;
    for (const Case& c : cases) {
        const pid_t dns = startResponder(responder, ORVELLUM_PROBE_HOST, answer, c.delaySeconds, ready);
        if (dns < 0) {
            std::fprintf(stderr, "start-page-bench: the DNS responder did not start\n");
            status = 1;
            break;
        }
        const Start s = watchStart({dist + "/saver-host", "--size", "1024x768", bundle});
        stopResponder(dns);
        std::string reports;
        for (const auto& r : s.reports) reports += (reports.empty() ? "" : " ") + r;
        std::printf("  %-9s %-12s %14s %16s %9d  %s\n", c.label,
                    !s.firstRequestMs ? "none" : (s.firstIsRemote ? "remote" : "local"),
                    milliseconds(s.firstRequestMs).c_str(), milliseconds(s.remoteRequestMs).c_str(), s.requests,
                    reports.empty() ? "none" : reports.c_str());
        std::fflush(stdout);
    }
    std::printf("  (the first request at 0 ms is about when the view starts and looks the name up)\n");
    unlink(ready.c_str());
    rmdir(folder);
    return status;
}
