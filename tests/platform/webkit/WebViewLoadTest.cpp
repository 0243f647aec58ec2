#include "WebViewFixture.h"

#include <algorithm>

#include "../support/LocalHttpServer.h"
#include "platform/foundation/Trace.h"

using namespace webtest;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::LocalHttpServer;

namespace {

// Collects the platform's trace while a test runs.
struct TraceLog {
    TraceLog() {
        setTraceObserver([this](const std::string& e) { events.push_back(e); });
    }
    ~TraceLog() { setTraceObserver(nullptr); }
    bool has(const std::string& prefix) const {
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::string joined() const {
        std::string all;
        for (const auto& e : events) all += e + "\n";
        return all;
    }
    std::vector<std::string> events;
};

}  // namespace

TEST(WebViewLoad, FileURLWithQueryFromAFolderWithABlank) {
    const std::string folder = makeFolder(testTmp() + "/pages with blank");
    writeFile(folder + "/page.html", "<html><head><title>local page</title></head><body>x</body></html>");
    ShownWebView shown;
    const std::string url =
        URL::fileURLWithPath(folder + "/page.html", false).description() + "?screensaver=1&is_preview=1";
    shown.load(url);
    ASSERT_TRUE(shown.waitForEvent("finish main")) << "events: " << shown.recorder.events.size();
    EXPECT_EQ(shown.eval("location.search"), "?screensaver=1&is_preview=1");
    EXPECT_EQ(shown.eval("decodeURIComponent(location.pathname)"), folder + "/page.html");
    EXPECT_EQ(shown.eval("document.title"), "local page");
    EXPECT_EQ(shown.view->mainFrame().url(), url);
}

TEST(WebViewLoad, EveryFrameReportsItsContextAndLoadThroughAHostilePage) {
    const std::string folder = makeFolder(testTmp() + "/frames");
    // The page breaks what a script of its own would rely on; the layer's script lives apart.
    writeFile(folder + "/page.html", R"(<html><head><script>
        JSON.stringify = function () { throw new Error('broken'); };
        window.webkit = undefined;
      </script></head><body><iframe name="inner" src="child.html"></iframe></body></html>)");
    writeFile(folder + "/child.html", R"(<html><head><script>
        EventTarget.prototype.addEventListener = function () {};
      </script></head><body>child</body></html>)");
    ShownWebView shown;
    shown.load(URL::fileURLWithPath(folder + "/page.html", false).description());
    ASSERT_TRUE(shown.waitForEvent("finish main"));
    const auto& e = shown.recorder.events;
    EXPECT_EQ(shown.recorder.count("context main"), 1);
    EXPECT_EQ(shown.recorder.count("context child:inner"), 1);
    EXPECT_EQ(shown.recorder.count("finish child:inner"), 1);
    EXPECT_EQ(shown.recorder.count("finish main"), 1);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e.front(), "context main");
    // The main frame's load ends after its child's.
    EXPECT_EQ(e.back(), "finish main");
    // The page world sees nothing of the layer's handler.
    EXPECT_EQ(shown.eval("typeof window.webkit"), "undefined");
}

TEST(WebViewLoad, OnlyFailuresAfterCommitReachTheDelegate) {
    LocalHttpServer server([](const HttpRequest& request) {
        HttpReply reply;
        reply.body = "<html><body>" + std::string(4096, 'x') + "</body></html>";
        if (request.path == "/silent")
            reply.kind = HttpReply::Kind::NeverAnswer;
        else if (request.path == "/stall")
            reply.kind = HttpReply::Kind::HeadersThenStall;
        return reply;
    });
    struct Case {
        std::string name;
        std::string url;
        double timeout;
        std::vector<std::string> events;  // delegate calls, the contexts left out
        std::string trace;                // what the layer saw
    } cases[] = {
        {"refused",
         "http://127.0.0.1:" + std::to_string(testsupport::refusedPort()) + "/",
         30.0,
         {},
         "WebView.loadFailedBeforeCommit"},
        {"no answer in time", server.url("/silent"), 1.0, {}, "WebView.loadFailedBeforeCommit"},
        {"body stalls after commit", server.url("/stall"), 2.0, {"fail main -1001"}, "WebView.didFailLoadWithError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownWebView shown;
        shown.warmUp();
        TraceLog trace;
        shown.load(c.url, c.timeout);
        ASSERT_TRUE(waitFor([&] { return trace.has(c.trace); })) << trace.joined();
        RunLoop::runFor(0.5);  // nothing else may follow
        std::vector<std::string> calls;
        for (const auto& event : shown.recorder.events)
            if (event.rfind("context", 0) != 0) calls.push_back(event);
        EXPECT_EQ(calls, c.events);
        if (!c.events.empty()) {
            EXPECT_EQ(shown.recorder.lastError.failingURL, c.url);
            EXPECT_EQ(shown.recorder.lastError.domain, WebErrorDomainURL);
        }
        EXPECT_EQ(trace.has("WebView.timeout"), c.timeout <= 2.0);
    }
}

// The request's time-out is the main resource's: a part of the page that takes longer neither
// fails nor stops the page, which finishes once that part has ended.
TEST(WebViewLoad, ASlowImageOrChildFrameOutlastsTheRequestsTimeout) {
    const std::string folder = makeFolder(testTmp() + "/slow parts");
    struct Case {
        std::string name;
        std::string element;  // %s: the silent address
    } cases[] = {
        {"image", "<img src=\"%s\">"},
        {"child frame", "<iframe name=\"slow\" src=\"%s\"></iframe>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = std::make_unique<LocalHttpServer>([](const HttpRequest&) {
            HttpReply reply;
            reply.kind = HttpReply::Kind::NeverAnswer;
            return reply;
        });
        std::string element = c.element;
        element.replace(element.find("%s"), 2, server->url("/silent"));
        writeFile(folder + "/page.html", "<html><body>page" + element + "</body></html>");
        ShownWebView shown;
        shown.warmUp();
        TraceLog trace;
        shown.load(URL::fileURLWithPath(folder + "/page.html", false).description(), 1.0);
        ASSERT_TRUE(waitFor([&] { return !server->requests().empty(); }));
        RunLoop::runFor(3.0);  // three times the time-out
        EXPECT_FALSE(trace.has("WebView.timeout")) << trace.joined();
        EXPECT_EQ(shown.recorder.count("finish main"), 0);
        server.reset();  // the silent part ends without an answer
        ASSERT_TRUE(shown.waitForEvent("finish main", 1, 20.0)) << trace.joined();
        for (const auto& event : shown.recorder.events) EXPECT_EQ(event.rfind("fail", 0), std::string::npos) << event;
        EXPECT_EQ(shown.eval("document.body.firstChild.textContent"), "page");
    }
}

TEST(WebViewLoad, BlockedPortCallsNoDelegate) {
    TraceLog trace;
    ShownWebView shown;
    shown.load("http://127.0.0.1:25/");  // a port WebKit refuses to use
    ASSERT_TRUE(waitFor([&] { return trace.has("WebView.loadFailedBeforeCommit"); }));
    RunLoop::runFor(1.0);
    std::vector<std::string> calls;
    for (const auto& event : shown.recorder.events)
        if (event.rfind("context", 0) != 0) calls.push_back(event);
    EXPECT_TRUE(calls.empty()) << calls.front();
}

// What WebKit still says of a replaced load touches neither the new load's time-out nor its report.
TEST(WebViewLoad, ANewRequestReplacesALoadInProgress) {
    LocalHttpServer server([](const HttpRequest& request) {
        HttpReply reply;
        reply.body = "<html><body>" + request.path + "</body></html>";
        if (request.path == "/silent")
            reply.kind = HttpReply::Kind::NeverAnswer;
        else if (request.path.rfind("/stall", 0) == 0) {
            reply.kind = HttpReply::Kind::HeadersThenStall;
            reply.body += std::string(4096, ' ');  // enough for WebKit to commit
        }
        return reply;
    });
    struct Case {
        std::string first;
        std::string second;
        std::string call;  // the one delegate call of the second load
    } cases[] = {
        {"/stall", "/next", "finish main"},
        {"/silent", "/next", "finish main"},
        {"/stall", "/stall-again", "fail main -1001"},
        {"/silent", "/stall-again", "fail main -1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " then " + c.second);
        ShownWebView shown;
        shown.warmUp();
        TraceLog trace;
        const size_t before = server.requests().size();
        shown.load(server.url(c.first), 2.0);
        ASSERT_TRUE(waitFor([&] { return server.requests().size() > before; }));
        RunLoop::runFor(0.3);  // the first load is under way
        shown.load(server.url(c.second), 2.0);
        ASSERT_TRUE(shown.waitForEvent(c.call, 1, 20.0)) << trace.joined();
        RunLoop::runFor(2.0);  // the first load's time-out would have fallen due by now
        std::vector<std::string> calls;
        for (const auto& event : shown.recorder.events)
            if (event.rfind("context", 0) != 0) calls.push_back(event);
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
        const auto timeouts = std::count_if(trace.events.begin(), trace.events.end(),
                                            [](const std::string& e) { return e.rfind("WebView.timeout", 0) == 0; });
        EXPECT_EQ(timeouts, c.second == "/next" ? 0 : 1);
        if (c.second == "/next") {
            EXPECT_EQ(shown.eval("document.body.textContent"), "/next");
        }
    }
}

// A screen saver asks for its page when it starts and again when the first reachability report
// says the same: the second request must not replace the first before it has begun, or WebKit
// may send neither. Once the page has loaded, the same request loads it afresh.
TEST(WebViewLoad, TheSameRequestWhileItsLoadIsUnderWayIsOneLoad) {
    LocalHttpServer server([](const HttpRequest& request) {
        HttpReply reply;
        reply.body = "<html><body>" + request.path + "</body></html>";
        return reply;
    });
    auto pageRequests = [&] {
        const auto all = server.requests();
        return std::count_if(all.begin(), all.end(), [](const HttpRequest& r) { return r.path == "/page"; });
    };
    ShownWebView shown;  // no web process yet, as when the screen saver starts
    TraceLog trace;
    shown.load(server.url("/page"));
    shown.load(server.url("/page"));
    ASSERT_TRUE(shown.waitForEvent("finish main", 1, 60.0)) << trace.joined();
    EXPECT_EQ(shown.eval("document.body.textContent"), "/page");
    EXPECT_EQ(pageRequests(), 1);
    EXPECT_TRUE(trace.has("WebView.loadAlreadyUnderWay")) << trace.joined();

    shown.load(server.url("/page"));
    ASSERT_TRUE(shown.waitForEvent("finish main", 2, 60.0)) << trace.joined();
    EXPECT_EQ(pageRequests(), 2);
}

TEST(WebViewLoad, CachePolicyReachesTheRequest) {
    LocalHttpServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.body = "<html><body>cached</body></html>";
        reply.headers = {{"Cache-Control", "max-age=3600"}};
        return reply;
    });
    ShownWebView shown;
    shown.load(server.url("/a"), 30.0, URLRequestUseProtocolCachePolicy);
    ASSERT_TRUE(shown.waitForEvent("finish main", 1));
    shown.load(server.url("/b"), 30.0, URLRequestReloadIgnoringLocalCacheData);
    ASSERT_TRUE(shown.waitForEvent("finish main", 2));
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/a");
    EXPECT_NE(requests[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[1].path, "/b");
    EXPECT_EQ(requests[1].header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[1].header("Pragma"), "no-cache");
}

TEST(WebViewLoad, PreferencesOfferTheWebGLSwitch) {
    ShownWebView shown;
    WebPreferences& preferences = shown.view->preferences();
    EXPECT_TRUE(preferences.respondsToSelector("setWebGLEnabled:"));
    EXPECT_FALSE(preferences.respondsToSelector("setJavaEnabled:"));
    preferences.setWebGLEnabled(false);
    EXPECT_FALSE(preferences.webGLEnabled());
    preferences.setWebGLEnabled(true);
    EXPECT_TRUE(preferences.webGLEnabled());
}
