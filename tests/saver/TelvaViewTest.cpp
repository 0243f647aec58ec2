// TelvaView through the built bundle, installed like a user's copy and loaded into the test.
#include "SaverTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "RunLoopWaits.h"
#include "platform/foundation/URL.h"
#include "ReachabilityTesting.h"
#include "platform/webkit/WebView.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace savertest;
using platform::ReachabilityFlags;
namespace rt = platform::reachability_testing;

namespace {

std::string localPage(bool preview) {
    return "file://" + installBase() +
           "/Users/Jo%20O'Brien/Library/Screen%20Savers/Brennex-Orvellum.saver/Contents/Resources/public/"
           "screensaver.html?screensaver=1" +
           (preview ? "&is_preview=1" : "");
}

// What the view asks of every page request besides its address.
const std::string kRequestParameters = " cachePolicy=0 timeout=30";

// The traced page requests: their addresses and, apart, what follows each address.
std::vector<std::string> requests(const std::vector<std::string>& events,
                                  std::vector<std::string>* parameters = nullptr) {
    std::vector<std::string> out;
    const std::string prefix = "trace WebFrame.loadRequest ";
    for (const auto& e : events) {
        if (e.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t end = e.rfind(" cachePolicy=");
        out.push_back(e.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size()));
        if (parameters) parameters->push_back(end == std::string::npos ? "" : e.substr(end));
    }
    return out;
}

size_t indexOf(const std::vector<std::string>& events, const std::string& entry) {
    return static_cast<size_t>(std::find(events.begin(), events.end(), entry) - events.begin());
}

const platform::Rect kFrame = platform::makeRect(0, 0, 640, 400);

}  // namespace

TEST(TelvaViewPage, AddressFollowsTheWatcherAndThePreviewFlag) {
    struct Case {
        bool reachable, preview;
        std::string address;
    } cases[] = {
        {true, false, remotePageAddress()},
        {true, true, remotePageAddress()},
        {false, false, localPage(false)},
        {false, true, localPage(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("reachable=") + (c.reachable ? "1" : "0") + " preview=" + (c.preview ? "1" : "0"));
        probeSays(c.reachable);
        Events events;
        auto view = makeView(kFrame, c.preview);
        ASSERT_TRUE(view);
        ASSERT_TRUE(settle(events));  // before the next view, so its reloads stay out of the next case
        auto all = events.all();
        std::vector<std::string> parameters;
        auto asked = requests(all, &parameters);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), c.address);
        // Remote or local, every request uses the protocol's cache rules and waits 30 s.
        for (const auto& p : parameters) EXPECT_EQ(p, kRequestParameters);
        // The address is logged right after its request.
        size_t at = indexOf(all, "trace WebFrame.loadRequest " + c.address + kRequestParameters);
        ASSERT_LT(at + 1, all.size());
        EXPECT_EQ(all[at + 1], "log " + c.address);
    }
    // The installation folders' blanks are escaped and the query stays a query.
    const std::string local = localPage(true);
    EXPECT_EQ(local.find(' '), std::string::npos);
    EXPECT_NE(local.find("/Screen%20Savers/"), std::string::npos);
    auto url = platform::URL::URLWithString(local);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->query(), "screensaver=1&is_preview=1");
    const std::string tail = "/public/screensaver.html";
    ASSERT_GE(url->path().size(), tail.size());
    EXPECT_EQ(url->path().substr(url->path().size() - tail.size()), tail);
}

TEST(TelvaViewPage, FirstRequestComesBeforeTheSubviewAndTheTimer) {
    probeSays(false);
    Events events;
    auto view = makeView(kFrame, false);
    ASSERT_TRUE(view);
    auto all = events.all();
    const std::vector<std::string> order = {
        "trace NotificationCenter.addObserver ISREACHABLE",
        "trace WebView.init 0,0 640x400",
        "trace WebPreferences.setWebGLEnabled 1",
        "trace WebView.setFrameLoadDelegate",
        "trace WebView.setDrawsBackground 0",
        "trace WebFrame.loadRequest " + localPage(false) + kRequestParameters,
        "trace ScreenSaverView.addSubview",
        "trace Timer.schedule 1 repeats=1",
    };
    size_t last = 0;
    for (const auto& step : order) {
        size_t at = indexOf(all, step);
        ASSERT_LT(at, all.size()) << "missing: " << step;
        EXPECT_GE(at, last) << step << " out of order";
        last = at;
    }
    EXPECT_EQ(events.count("trace Timer.schedule 1 repeats=1"), 1u);
    // The web view keeps the size it was given; the view's own origin does not move it.
    auto moved = makeView(platform::makeRect(30, 40, 320, 200), false);
    ASSERT_TRUE(moved);
    EXPECT_EQ(webViewOf(*moved).frame().origin.x, 0);
    EXPECT_EQ(webViewOf(*moved).frame().size.width, 320);
    EXPECT_EQ(webViewOf(*moved).frame().size.height, 200);
}

TEST(TelvaViewPage, EveryNotificationRequestsThePageAgain) {
    probeSays(false);
    Events events;
    auto full = makeView(kFrame, false);
    ASSERT_TRUE(full);
    ASSERT_TRUE(settle(events));
    events.clear();
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.postNotificationName("ISREACHABLE", nullptr);
    centre.postNotificationName("ISREACHABLE", nullptr, {{"ISREACHABLE", platform::Value(true)}});
    EXPECT_EQ(requests(events.all()), (std::vector<std::string>{localPage(false), localPage(false)}));

    // The answer is asked afresh at each notification, whatever the payload says.
    events.clear();
    probeSays(true);
    centre.postNotificationName("ISREACHABLE", nullptr, {{"ISREACHABLE", platform::Value(false)}});
    EXPECT_EQ(requests(events.all()), (std::vector<std::string>{remotePageAddress()}));

    // Another view's watcher posts too: this view hears it. One report reaches both watchers,
    // so each view requests its page once per watcher.
    probeSays(false);
    events.clear();
    auto preview = makeView(kFrame, true);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(settle(events));
    events.clear();
    rt::injectReport(ReachabilityFlags{});
    ASSERT_TRUE(events.waitFor([](const std::vector<std::string>& all) { return requests(all).size() >= 4; }));
    platform::RunLoop::runFor(0.3);
    auto asked = requests(events.all());
    EXPECT_EQ(std::count(asked.begin(), asked.end(), localPage(false)), 2);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), localPage(true)), 2);
    EXPECT_EQ(events.count("log UNREACHABLE!"), 2u);
}

TEST(TelvaViewHost, AnimationStopsAtEveryFrameAndThereIsNoConfigureSheet) {
    auto view = makeView(kFrame, false);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->hasConfigureSheet());
    for (int round = 0; round < 2; ++round) {
        Events events;
        view->startAnimation();
        ASSERT_TRUE(view->isAnimating());
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !view->isAnimating(); }, 10));
        auto all = events.all();
        size_t frame = indexOf(all, "trace ScreenSaverView.animateOneFrame");
        ASSERT_LT(frame, all.size());
        EXPECT_LT(frame, indexOf(all, "trace ScreenSaverView.stopAnimation"));
        EXPECT_EQ(events.count("trace ScreenSaverView.animateOneFrame"), 1u);
    }
    Events events;
    view->animateOneFrame();
    EXPECT_EQ(events.count("trace ScreenSaverView.stopAnimation"), 1u);
}

TEST(TelvaViewPage, ACommittedFailureLogsOneLineAndNothingElse) {
    // The page commits with its first chunk, then stalls until the request's time-out stops it.
    TinyHttpServer server(
        [](const std::string&) {
            std::string body = "<html><body><p>" + std::string(4096, 'x') + "</p>";
            char size[16];
            std::snprintf(size, sizeof size, "%zx", body.size());
            return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n") +
                   size + "\r\n" + body + "\r\n";
        },
        30);
    Events events;
    auto view = makeView(kFrame, false);
    ASSERT_TRUE(view);
    ASSERT_TRUE(settle(events));
    events.clear();
    auto& web = webViewOf(*view);
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/screensaver.html";
    web.mainFrame().loadRequest(platform::URLRequest::requestWithURL(*platform::URL::URLWithString(address), 0, 1.5));
    ASSERT_TRUE(events.waitFor([](const std::vector<std::string>& all) {
        return std::any_of(all.begin(), all.end(), [](const std::string& e) {
            return e.rfind("log webView:didFailLoadWithError:forFrame: error=", 0) == 0;
        });
    }));
    platform::RunLoop::runFor(1.0);
    auto all = events.all();
    EXPECT_EQ(events.countPrefix("log webView:didFailLoadWithError:forFrame: error="), 1u);
    for (const auto& e : all) {
        if (e.rfind("log webView:didFailLoadWithError", 0) == 0) {
            EXPECT_NE(e.find(address), std::string::npos) << e;
        }
    }
    EXPECT_EQ(requests(all).size(), 1u) << "no retry, no switch to the local page";

    // A failure before commit (nothing listens) is not logged.
    int closedPort = 0;
    {
        TinyHttpServer gone([](const std::string&) { return std::string(); });
        closedPort = gone.port();
    }
    events.clear();
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/screensaver.html";
    web.mainFrame().loadRequest(platform::URLRequest::requestWithURL(*platform::URL::URLWithString(refused), 0, 30));
    ASSERT_TRUE(events.waitFor([](const std::vector<std::string>& all) {
        return std::any_of(all.begin(), all.end(), [](const std::string& e) {
            return e.rfind("trace WebView.loadFailedBeforeCommit", 0) == 0;
        });
    }));
    EXPECT_EQ(events.countPrefix("log webView:didFailLoadWithError"), 0u);
}
