#include "WebViewFixture.h"

#include <chrono>
#include <iostream>
#include <mutex>

#include "platform/foundation/SystemLog.h"

using namespace webtest;

TEST(WebProcessCrash, ReloadsTheLastRequestAtMostOnceInAFewSecondsAndLogsIt) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> log;
    std::vector<Clock::time_point> loggedAt;
    std::mutex mutex;
    setSystemLogObserver([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(line);
        loggedAt.push_back(Clock::now());
    });
    auto logged = [&](const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& line : log) n += line.find(part) != std::string::npos;
        return n;
    };

    const std::string folder = makeFolder(testTmp() + "/crash page");
    writeFile(folder + "/page.html", "<html><body>page</body></html>");
    const std::string url = URL::fileURLWithPath(folder + "/page.html", false).description() + "?screensaver=1";
    ShownWebView shown;
    shown.load(url);
    ASSERT_TRUE(shown.waitForEvent("finish main", 1));

    terminateWebProcess(*shown.view);
    ASSERT_TRUE(waitFor([&] { return logged("reloading " + url) == 1; }));
    ASSERT_TRUE(shown.waitForEvent("finish main", 2)) << "the page was not loaded again";
    // The page's script answers once the new web process runs, which a busy machine delays.
    EXPECT_TRUE(waitFor([&] { return shown.eval("location.search") == "?screensaver=1"; }))
        << shown.eval("location.search");

    // A second end within the interval after a reload waits for the rest of it. The wait is
    // judged against the time seen to pass since the reload was logged (which is no later than
    // the reload), so a busy machine cannot make it fail; a second end that came late on such a
    // machine reloads at once, and the next end is tried.
    const std::string reloading = "reloading " + url;
    bool waited = false;
    for (int round = 1; round <= 3 && !waited; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int finishes = shown.recorder.count("finish main");
        terminateWebProcess(*shown.view);
        ASSERT_TRUE(waitFor([&] { return logged(reloading) == round + 1; }));
        std::string line;
        Clock::duration sinceReload;
        Clock::time_point endLogged;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::vector<size_t> at;
            for (size_t i = 0; i < log.size(); ++i)
                if (log[i].find(reloading) != std::string::npos) at.push_back(i);
            line = log[at[round]];
            endLogged = loggedAt[at[round]];
            sinceReload = endLogged - loggedAt[at[round - 1]];
        }
        const auto sinceMs = std::chrono::duration_cast<std::chrono::milliseconds>(sinceReload).count();
        const auto in = line.find(reloading + " in ");
        if (in == std::string::npos) {
            EXPECT_GE(sinceMs, 5000) << "reloaded at once within the interval: " << line;
        } else {
            waited = true;
            const long delayMs = std::stol(line.substr(in + reloading.size() + 4));
            EXPECT_EQ(line.substr(line.size() - 3), " ms") << line;
            EXPECT_LE(delayMs, 5000) << line;
            EXPECT_GE(delayMs + sinceMs, 4999) << line;
            // Every look before the wait is over finds no new load.
            const auto due = endLogged + std::chrono::milliseconds(delayMs) - std::chrono::milliseconds(250);
            while (Clock::now() < due) {
                ASSERT_EQ(shown.recorder.count("finish main"), finishes) << "reloaded before the interval passed";
                RunLoop::runFor(0.05);
            }
        }
        ASSERT_TRUE(shown.waitForEvent("finish main", finishes + 1, 60.0));
    }
    if (!waited) std::cout << "note: every second end came after the interval; the wait was not seen\n";
    setSystemLogObserver(nullptr);
}
