#include "WebViewFixture.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "../support/LocalHttpServer.h"
#include "LocalFilePatterns.h"
#include "guard/LocalFileAddress.h"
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

TEST(LocalFiles, TheGuardDecodesAnAddressOnceAndRefusesEveryTrick) {
    const std::optional<std::string> none;
    struct Case {
        std::string address;
        std::optional<std::string> path, pathOfPage;  // as a load, as a page (query ignored)
    } cases[] = {
        {"file:///a/b/0.png", "/a/b/0.png", "/a/b/0.png"},
        {"file:///a/Jo%20O'Brien%20(x%29/0.png", "/a/Jo O'Brien (x)/0.png", "/a/Jo O'Brien (x)/0.png"},
        {"file:///a/%2A/%c3%bc.png", "/a/*/\xc3\xbc.png", "/a/*/\xc3\xbc.png"},
        {"file:///a/%252F0.png", "/a/%2F0.png", "/a/%2F0.png"},  // once, not twice
        {"file:///a/b%2F..%2F0.png", none, none},
        {"file:///a/b%2f0.png", none, none},
        {"file:///a/b%5C0.png", none, none},
        {"file:///a/b\\0.png", none, none},
        {"file:///a/0.png%00", none, none},
        {"file:///a/0%zz.png", none, none},
        {"file:///a/0.png%4", none, none},
        {"file:///a/0.png?x=1", none, "/a/0.png"},
        {"file:///a/0.png#x", none, "/a/0.png"},
        {"file://host/a/0.png", none, none},
        {"FILE:///a/0.png", none, none},
        {"http://host/a/0.png", none, none},
        {"file://", none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localFilePath(c.address, false), c.path) << c.address;
        EXPECT_EQ(localFilePath(c.address, true), c.pathOfPage) << c.address;
    }
}

// The guard's own checks, past the allowlist's: a remote page loads the allowed file only while
// it is a regular file, and a "*" in its folder matches no other folder.
TEST(LocalFiles, TheAllowedFileLoadsOnlyAsARegularFileByItsOwnPath) {
    namespace fs = std::filesystem;
    const std::string resources = std::string(PLATFORM_PROBE_BUNDLE) + "/Contents/Resources";
    const std::string root = makeFolder(testTmp() + "/guarded");
    const std::string star = makeFolder(root + "/a*"), sibling = makeFolder(root + "/aX");
    const std::string elsewhere = root + "/elsewhere.png";
    fs::copy_file(resources + "/images/pic.png", elsewhere, fs::copy_options::overwrite_existing);
    fs::copy_file(resources + "/images/pic.png", sibling + "/0.png", fs::copy_options::overwrite_existing);
    enum Kind { regular, link, folder };
    struct Case {
        const char* name;
        Kind kind;
        std::string asked;  // the file the page asks for, by the allowed one's folder
        const char* expected;
    } cases[] = {
        {"a regular file", regular, star + "/0.png", "read"},
        {"a link to a file elsewhere", link, star + "/0.png", "error"},
        {"a folder", folder, star + "/0.png", "error"},
        {"a sibling the star would match", regular, sibling + "/0.png", "error"},
    };
    std::string asked;
    LocalHttpServer server([&](const HttpRequest&) {
        HttpReply reply;
        reply.body = "<html><script>fetch('" + URL::fileURLWithPath(asked, false).absoluteString() +
                     "').then(function (r) { return r.text(); })"
                     ".then(function () { window.result = 'read'; }, function () { window.result = 'error'; });"
                     "</script></html>";
        return reply;
    });
    const std::string allowed = star + "/0.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(allowed);
        if (c.kind == regular) fs::copy_file(resources + "/images/pic.png", allowed);
        if (c.kind == link) fs::create_symlink(elsewhere, allowed);
        if (c.kind == folder) fs::create_directory(allowed);
        asked = c.asked;
        ShownWebView shown;
        shown.view->setAllowedLocalFile(allowed);
        shown.load(server.url("/page.html"));
        std::string result;
        ASSERT_TRUE(waitFor([&] { return !(result = shown.eval("window.result")).empty(); }));
        EXPECT_EQ(result, c.expected);
    }
}

// A remote page reads, as often as its event loop runs, a sibling that the allowlist's star
// passes; the view starts its own local page, and the remote page stops that load as soon as the
// read succeeds: it must not, in the view's page nor after the stop.
TEST(LocalFiles, ARemotePageThatStopsTheViewsLocalPageStaysRefused) {
    namespace fs = std::filesystem;
    const std::string resources = std::string(PLATFORM_PROBE_BUNDLE) + "/Contents/Resources";
    const std::string root = makeFolder(testTmp() + "/stopped");
    const std::string star = makeFolder(root + "/a*"), sibling = makeFolder(root + "/aX");
    fs::copy_file(resources + "/images/pic.png", star + "/0.png", fs::copy_options::overwrite_existing);
    fs::copy_file(resources + "/images/pic.png", sibling + "/0.png", fs::copy_options::overwrite_existing);
    writeFile(star + "/local.html", "<html><body>local</body></html>");
    const std::string siblingURL = URL::fileURLWithPath(sibling + "/0.png", false).absoluteString();
    LocalHttpServer server([&](const HttpRequest&) {
        HttpReply reply;
        reply.body = R"HTML(<html><script>
            function read(url) {
              try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send(); return x.responseText.length > 0; }
              catch (e) { return false; }
            }
            var channel = new MessageChannel();
            channel.port1.onmessage = function () {
              if (read(')HTML" +
                     siblingURL + R"HTML(')) { window.stop(); window.result = 'read'; return; }
              channel.port2.postMessage(0);
            };
            channel.port2.postMessage(0);
          </script></html>)HTML";
        return reply;
    });
    ShownWebView shown;
    shown.view->setAllowedLocalFile(star + "/0.png");
    shown.load(server.url("/page.html"));
    ASSERT_TRUE(shown.waitForEvent("finish main"));
    const std::string localURL = URL::fileURLWithPath(star + "/local.html", false).absoluteString();
    shown.load(localURL);
    std::string result;
    ASSERT_TRUE(waitFor([&] {
        result = shown.eval("window.result || ''");
        return !result.empty() || shown.eval("document.body ? document.body.textContent : ''") == "local";
    }));
    EXPECT_EQ(result, "") << "the remote page read another file";
}
