#include "WebViewFixture.h"

#include <mutex>

#include "platform/foundation/SystemLog.h"

using namespace webtest;

TEST(WebProcessCrash, ReloadsTheLastRequestAtMostOnceInAFewSecondsAndLogsIt)
{
    std::vector<std::string> log;
    std::mutex mutex;
    setSystemLogObserver([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(line);
    });
    auto logged = [&](const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& line : log)
            n += line.find(part) != std::string::npos;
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
    EXPECT_EQ(shown.eval("location.search"), "?screensaver=1");

    // A second end right after the reload waits for the rest of the interval.
    terminateWebProcess(*shown.view);
    ASSERT_TRUE(waitFor([&] { return logged("reloading " + url) == 2; }));
    EXPECT_EQ(logged("reloading " + url + " in "), 1);
    RunLoop::runFor(0.5);
    EXPECT_EQ(shown.recorder.count("finish main"), 2) << "reloaded before the interval passed";
    EXPECT_TRUE(shown.waitForEvent("finish main", 3, 60.0));
    setSystemLogObserver(nullptr);
}
