// CPU that the loader uses while it sits idle, side by side with the kit's bare loop (an
// application object that does nothing) at the same frame cap.
// Run on a display, e.g.:  tests/run-isolated display build/bench/loader/loader_idle_bench
// As root the loader sees an installed screen saver (drop area drawn); otherwise it shows its message.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "loaderUnderTest.h"
#include "usersSandbox.h"

namespace {

const double kWarmUp = 3.0, kMeasure = 10.0;

// User plus system CPU seconds of a process so far.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) {
        fields >> skip;
    }
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double idleShare(pid_t pid) {
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUp));
    const double start = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasure));
    return (cpuSeconds(pid) - start) / kMeasure;
}

}  // namespace

int main() {
    const bool installed = enterUsersSandbox().empty();
    const std::string user = "orvellum-bench";
    if (installed) {
        installScreensaverFor(user);
    }
    LoaderUnderTest::Options options;
    options.program = LoaderUnderTest::Program::Loader;
    options.user = user;
    double loaderShare = 0;
    {
        LoaderUnderTest loader(options);
        loaderShare = idleShare(loader.pid());
    }

    const std::string folder = std::getenv("ORVELLUM_TEST_TMP") ? std::getenv("ORVELLUM_TEST_TMP") : "/tmp";
    const auto measureBare = [&](std::vector<std::string> arguments) {
        const pid_t bare = spawnProgram(arguments, environmentFor(user), folder + "/bare.out", folder + "/bare.err");
        if (windowOfProcess(bare, 1024, 768) == 0) {
            std::cerr << "the bare loop's window did not appear\n";
        }
        const double share = idleShare(bare);
        ::kill(bare, SIGTERM);
        int status;
        waitpid(bare, &status, 0);
        return share;
    };
    const double bareShare = measureBare({ORVELLUM_BARE_APP});
    const double pictureShare = measureBare(
        {ORVELLUM_BARE_APP, ORVELLUM_DIST_DIR "/Brennex Orvellum logo loader.app/Contents/Resources/orvellum-bg.png"});

    std::printf("idle CPU over %.0f s (one core = 100%%), %s\n", kMeasure,
                installed ? "screen saver installed" : "screen saver not installed");
    std::printf("  loader                          %6.1f %%\n", loaderShare * 100);
    std::printf("  bare loop                       %6.1f %%\n", bareShare * 100);
    std::printf("  bare loop drawing the background %5.1f %%\n", pictureShare * 100);
    std::printf("  loader / bare loop drawing the background: %.2f\n",
                pictureShare > 0 ? loaderShare / pictureShare : 0.0);
    if (installed) {
        removeUsersFolder(user);
    }
    return 0;
}
