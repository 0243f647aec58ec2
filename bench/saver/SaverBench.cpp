// Start-up, steady CPU and memory of the screen saver's host side by side with a bare WebKitGTK
// window and with surf, all showing the bundle's local page; with --soak, the RSS of saver-host
// and the bare window over a long run. Run by run-benchmarks inside a network namespace with a
// virtual display.
#include "BenchProcess.h"
#include "MemorySoak.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glob.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace bench;

namespace {

long long realtimeNs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

bool readLoaded(int fd, long long& at, double timeoutSeconds) {
    std::string buffer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char chunk[256];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t at0 = buffer.find("loaded ");
        size_t nl = buffer.find('\n', at0);
        if (at0 != std::string::npos && nl != std::string::npos) {
            at = std::atoll(buffer.c_str() + at0 + 7);
            return true;
        }
    }
    return false;
}

// Finds the top-level window whose title ends with `title` (and shows no "[NN%]" progress).
Window findWindow(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            std::string s = name;
            if (s[0] != '[' && s.size() > title.size() && s.compare(s.size() - title.size(), title.size(), title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// surf has no size option: give its window the size of the others.
void resizeSurf(const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    for (int i = 0; i < 600; ++i) {
        if (Window w = findWindow(d, title)) {
            XResizeWindow(d, w, 1024, 768);
            XSync(d, False);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
}

// surf has no load signal of its own: its title loses the "[NN%]" progress mark at the end.
bool waitSurfLoaded(const std::string& title, long long& at, double timeoutSeconds) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < end) {
        found = findWindow(d, title) != 0;
        if (found)
            at = realtimeNs();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(d);
    return found;
}

struct Candidate {
    std::string name;
    std::vector<std::string> startupArgv;  // prints "loaded", or surf
    std::vector<std::string> steadyArgv;
    bool surf = false;
};

struct Result {
    double startupMs = 0;
    double cpuPercent = 0;
    double rssUiMb = 0;
    double rssWebMb = 0;
};

bool hasRenderNode() {
    glob_t found{};
    const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool soak = argc == 5 && std::strcmp(argv[1], "--soak") == 0;
    if (argc != 4 && !soak) {
        std::fprintf(stderr,
                     "usage: saver-bench DIST_DIR BENCH_BIN_DIR SECONDS\n"
                     "       saver-bench --soak MINUTES DIST_DIR BENCH_BIN_DIR\n");
        return 2;
    }
    const std::string dist = argv[soak ? 3 : 1], bin = argv[soak ? 4 : 2];
    const double seconds = soak ? 0 : std::atof(argv[3]);
    const double soakMinutes = soak ? std::atof(argv[2]) : 0;
    if (soak && !(soakMinutes >= 1)) {
        std::fprintf(stderr, "saver-bench: --soak needs at least 1 minute, not \"%s\"\n", argv[2]);
        return 2;
    }
    const std::string bundle = dist + "/Brennex-Orvellum.saver";
    const std::string page = "file://" + bundle + "/Contents/Resources/public/screensaver.html?screensaver=1";
    if (access((bundle + "/Contents/Info.plist").c_str(), R_OK) != 0 || bundle.find(' ') != std::string::npos) {
        std::fprintf(stderr, "saver-bench: no bundle at %s (or a blank in its path)\n", bundle.c_str());
        return 1;
    }
    // Every candidate gets the environment that saver-host as shipped gives itself (the platform
    // layer: software rendering without a GPU render node, no sandbox for root); nothing more.
    if (!hasRenderNode()) {
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }
    if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);

    if (soak)
        return runMemorySoak({{"saver-host", {dist + "/saver-host", "--size", "1024x768", bundle}},
                              {"bare WebKitGTK", {bin + "/bench-bare-webkit", page}}},
                             soakMinutes, 10, 5);

    std::vector<Candidate> candidates = {
        {"saver-host",
         {bin + "/bench-saver-host", bundle},
         {dist + "/saver-host", "--size", "1024x768", bundle},
         false},
        {"bare WebKitGTK", {bin + "/bench-bare-webkit", page}, {bin + "/bench-bare-webkit", page}, false},
        {"surf", {"surf", page}, {"surf", page}, true},
    };
    std::vector<Result> results;
    const long tick = sysconf(_SC_CLK_TCK);
    for (const auto& c : candidates) {
        Result r;
        std::vector<double> starts;
        for (int run = 0; run < 3; ++run) {
            long long t0 = realtimeNs(), at = 0;
            Child child = spawn(c.startupArgv);
            bool ok = c.surf ? waitSurfLoaded("| Orvellum", at, 30) : readLoaded(child.out, at, 30);
            stop(child);
            if (!ok) {
                std::fprintf(stderr, "saver-bench: %s did not finish loading\n", c.name.c_str());
                return 1;
            }
            starts.push_back((at - t0) / 1e6);
        }
        r.startupMs = median(starts);

        Child child = spawn(c.steadyArgv);
        if (c.surf) resizeSurf("| Orvellum");
        std::this_thread::sleep_for(std::chrono::seconds(5));  // past start-up
        auto family = tree(child.pid);
        long long before = 0, after = 0;
        for (pid_t p : family) before += cpuTicks(p);
        auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        family = tree(child.pid);
        for (pid_t p : family) after += cpuTicks(p);
        r.cpuPercent = 100.0 * (after - before) / tick / elapsed;
        r.rssUiMb = rssKb(child.pid) / 1024.0;
        for (size_t k = 1; k < family.size(); ++k) r.rssWebMb += rssKb(family[k]) / 1024.0;
        stop(child);
        results.push_back(r);
        std::printf(
            "%-16s start-up %7.0f ms (median of 3)  CPU %5.2f %% over %.0f s  RSS UI %6.1f MB  web %6.1f MB  total "
            "%6.1f MB\n",
            c.name.c_str(), r.startupMs, r.cpuPercent, seconds, r.rssUiMb, r.rssWebMb, r.rssUiMb + r.rssWebMb);
        std::fflush(stdout);
    }
    for (size_t k = 1; k < results.size(); ++k) {
        const Result &a = results[0], &b = results[k];
        std::printf("saver-host / %-14s start-up %.2f  CPU %.2f  RSS total %.2f\n", candidates[k].name.c_str(),
                    a.startupMs / b.startupMs, b.cpuPercent > 0 ? a.cpuPercent / b.cpuPercent : 0.0,
                    (a.rssUiMb + a.rssWebMb) / (b.rssUiMb + b.rssWebMb));
    }
    return 0;
}
