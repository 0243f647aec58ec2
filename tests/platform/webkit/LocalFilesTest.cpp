#include "WebViewFixture.h"

#include <algorithm>
#include <filesystem>

#include "../support/LocalHttpServer.h"
#include "LocalFilePatterns.h"
#include "platform/foundation/SystemLog.h"
#include "platform/screensaver/ScreenSaverView.h"
#include "platform/screensaver/host/SaverHost.h"

using namespace webtest;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::LocalHttpServer;

namespace {

std::string remotePage(const std::string& allowedPicture, const std::string& otherPicture,
                       const std::string& otherResource) {
    return R"HTML(<html><head><script>
        var results = {};
        function done(key, value) { results[key] = value; }
        function read(key, url) {
          fetch(url).then(function (r) { return r.text(); })
            .then(function (t) { results[key] = t.length ? 'read' : 'empty'; }, function () { results[key] = 'error'; });
        }
        fetch('/data.txt').then(function (r) { return r.text(); })
          .then(function (t) { results.fetch = t; }, function () { results.fetch = 'error'; });
        read('readAllowed', ')HTML" +
           allowedPicture + R"HTML(');
        read('readOther', ')HTML" +
           otherResource + R"HTML(');
      </script></head><body>
      <img src=")HTML" +
           allowedPicture + R"HTML(" onload="done('allowed', 'shown')" onerror="done('allowed', 'refused')">
      <img src=")HTML" +
           otherPicture + R"HTML(" onload="done('other', 'shown')" onerror="done('other', 'refused')">
      </body></html>)HTML";
}

struct Outcome {
    std::string allowed, other, fetch, readAllowed, readOther;
};

Outcome loadRemotePage(WebView& view, Recorder& recorder, LocalHttpServer& server) {
    view.setFrameLoadDelegate(&recorder);
    view.mainFrame().loadRequest(URLRequest::requestWithURL(*URL::URLWithString(server.url("/page.html")), 0, 30));
    Outcome o;
    waitFor([&] {
        if (recorder.count("finish main") == 0) return false;
        o.allowed = view.stringByEvaluatingJavaScriptFromString("results.allowed");
        o.other = view.stringByEvaluatingJavaScriptFromString("results.other");
        o.fetch = view.stringByEvaluatingJavaScriptFromString("results.fetch");
        o.readAllowed = view.stringByEvaluatingJavaScriptFromString("results.readAllowed");
        o.readOther = view.stringByEvaluatingJavaScriptFromString("results.readOther");
        return !o.allowed.empty() && !o.other.empty() && !o.fetch.empty() && !o.readAllowed.empty() &&
               !o.readOther.empty();
    });
    return o;
}

}  // namespace

TEST(LocalFiles, ARemotePageShowsAndReadsTheAllowedFileOnly) {
    MainQueue::adoptCurrentThreadAsMain();
    const std::string resources = std::string(PLATFORM_PROBE_BUNDLE) + "/Contents/Resources";
    const std::string other = makeFolder(testTmp() + "/other folder");
    std::filesystem::copy_file(resources + "/images/pic.png", other + "/pic.png",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string allowedURL = URL::fileURLWithPath(resources + "/images/pic.png", false).absoluteString();
    const std::string otherURL = URL::fileURLWithPath(other + "/pic.png", false).absoluteString();
    const std::string otherResourceURL = URL::fileURLWithPath(resources + "/index.html", false).absoluteString();
    LocalHttpServer server([&](const HttpRequest& request) {
        HttpReply reply;
        if (request.path == "/data.txt") {
            reply.contentType = "text/plain";
            reply.body = "same origin";
        } else {
            reply.body = remotePage(allowedURL, otherURL, otherResourceURL);
        }
        return reply;
    });

    std::string className, error;
    ASSERT_TRUE(platform::host::loadBundle(PLATFORM_PROBE_BUNDLE, className, error)) << error;
    auto saver = makeScreenSaverView(className);
    ASSERT_TRUE(saver);
    ASSERT_TRUE(saver->initWithFrame(makeRect(0, 0, 320, 200), false));
    ASSERT_EQ(saver->subviews().size(), 1u);
    WebView& bundleView = *saver->subviews()[0];
    EXPECT_EQ(bundleView.allowedLocalFile(), resources + "/images/pic.png");

    Recorder recorder;
    const Outcome fromBundle = loadRemotePage(bundleView, recorder, server);
    EXPECT_EQ(fromBundle.allowed, "shown");
    EXPECT_EQ(fromBundle.other, "refused");
    EXPECT_EQ(fromBundle.fetch, "same origin");
    EXPECT_EQ(fromBundle.readAllowed, "read");
    EXPECT_EQ(fromBundle.readOther, "error") << "another file of the resources";

    // A web view that was given no file may show no local file at all.
    ShownWebView outside;
    EXPECT_EQ(outside.view->allowedLocalFile(), "");
    const Outcome fromOutside = loadRemotePage(*outside.view, outside.recorder, server);
    EXPECT_EQ(fromOutside.allowed, "refused");
    EXPECT_EQ(fromOutside.other, "refused");
    EXPECT_EQ(fromOutside.fetch, "same origin");
    EXPECT_EQ(fromOutside.readAllowed, "error");
}

TEST(LocalFiles, TheFileIsAllowedInEverySpellingOfItsAddress) {
    // ', ( and ) may come escaped or not; the blank, % and ü only escaped.
    std::vector<std::string> patterns = localFilePatterns("/a/O'B (x)/%\xc3\xbc.png");
    std::sort(patterns.begin(), patterns.end());
    const std::vector<std::string> expected = {
        "file:///a/O%27B%20%28x%29/%25%C3%BC.png", "file:///a/O%27B%20%28x)/%25%C3%BC.png",
        "file:///a/O%27B%20(x%29/%25%C3%BC.png",   "file:///a/O%27B%20(x)/%25%C3%BC.png",
        "file:///a/O'B%20%28x%29/%25%C3%BC.png",   "file:///a/O'B%20%28x)/%25%C3%BC.png",
        "file:///a/O'B%20(x%29/%25%C3%BC.png",     "file:///a/O'B%20(x)/%25%C3%BC.png",
    };
    EXPECT_EQ(patterns, expected);
}

TEST(LocalFiles, AFolderAPathWithDotStepsOrARelativeOneAllowsNothingAndSaysSo) {
    ShownWebView shown;
    std::vector<std::string> lines;
    setSystemLogObserver([&](const std::string& line) { lines.push_back(line); });
    for (const std::string path : {"/a/./b.png", "/a/../b.png", "images/b.png", "/a/images/"}) {
        shown.view->setAllowedLocalFile("/fine/b.png");
        shown.view->setAllowedLocalFile(path);
        EXPECT_EQ(shown.view->allowedLocalFile(), "") << path;
        ASSERT_FALSE(lines.empty()) << path;
        EXPECT_NE(lines.back().find("\"" + path + "\""), std::string::npos) << lines.back();
    }
    setSystemLogObserver({});
}
