// The logo on the page: what each application logs and runs, and what the page shows.
#include "SaverTestSupport.h"

#include "RunLoopWaits.h"
#include "platform/foundation/URL.h"
#include "platform/screensaver/host/SaverHost.h"
#include "platform/webkit/WebView.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace savertest;
namespace fs = std::filesystem;

namespace {

const platform::Rect kFrame = platform::makeRect(0, 0, 800, 600);

std::string logoPath() { return resourcePathOf(loadInstalledBundle()) + "/public/images/logos/0.png"; }

// The logo's file URL as the script carries it: the blanks and the quote of "Jo O'Brien" escaped.
std::string expectedUrlText() {
    return "file://" + installBase() +
           "/Users/Jo%20O%27Brien/Library/Screen%20Savers/Brennex-Orvellum.saver/Contents/Resources/public/images/"
           "logos/0.png";
}

const std::string kScriptHead = "$(\".screensaver_user_logo\").css(\"background-image\", \"url('";
const std::string kScriptTail = "')\"); ";

std::string expectedScript() { return kScriptHead + expectedUrlText() + kScriptTail; }

// Log lines only, without the "log " mark.
std::vector<std::string> logLines(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.rfind("log ", 0) == 0) out.push_back(e.substr(4));
    return out;
}

// Every application writes path, script, response, together: an event that comes while the
// script runs waits until the application is over. Gives how many applications the lines hold.
int countWellFormedApplications(const std::vector<std::string>& lines, const std::string& path,
                                const std::string& script) {
    std::vector<int> open;  // 1: path seen, 2: script seen
    int done = 0;
    for (const auto& l : lines) {
        if (l == path) {
            if (!open.empty()) return -1;
            open.push_back(1);
        } else if (l == script) {
            if (open.empty() || open.back() != 1) return -1;
            open.back() = 2;
        } else if (l.rfind(" response : ", 0) == 0) {
            if (open.empty() || open.back() != 2) return -1;
            open.pop_back();
            ++done;
        }
    }
    return open.empty() ? done : -1;
}

void installFixturePages(const std::string& bundle) {
    for (const char* name : {"frame-parent.html", "frame-child.html", "late-dollar.html"})
        fs::copy_file(std::string(SAVER_TEST_FIXTURES) + "/pages/" + name, resourcePathOf(bundle) + "/public/" + name,
                      fs::copy_options::overwrite_existing);
}

// A view that has settled on the local page, then loaded one of the fixture pages from its
// bundle's resources; `events` holds what came since that load was requested.
std::shared_ptr<platform::ScreenSaverView> viewShowingFixturePage(Events& events, const std::string& file) {
    installFixturePages(loadInstalledBundle());
    auto view = makeView(kFrame, false);
    if (!view || !settle(events)) return nullptr;
    events.clear();
    auto url = platform::URL::fileURLWithPath(resourcePathOf(loadInstalledBundle()) + "/public/" + file, false);
    webViewOf(*view).mainFrame().loadRequest(platform::URLRequest::requestWithURL(url, 0, 30));
    bool finished = events.waitFor([](const std::vector<std::string>& all) {
        return std::count(all.begin(), all.end(), "trace WebView.didFinishLoadForFrame main") > 0;
    });
    return finished ? view : nullptr;
}

}  // namespace

TEST(TelvaViewLogo, OneApplicationLogsPathScriptAndResponse) {
    Events events;
    auto view = makeView(kFrame, false);
    ASSERT_TRUE(view);
    ASSERT_TRUE(settle(events));
    auto& web = webViewOf(*view);
    events.clear();
    delegateOf(*view).didFinishLoadForFrame(web, web.mainFrame());
    auto lines = logLines(events.all());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], logoPath());
    EXPECT_NE(lines[0].find("/Contents/Resources/public/images/logos/0.png"), std::string::npos);
    EXPECT_EQ(lines[0].find("//public"), std::string::npos);
    EXPECT_EQ(lines[1], expectedScript());
    // The script is a 66-character format whose %@ the URL replaces.
    EXPECT_EQ(lines[1].size() - expectedUrlText().size(), 64u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), "; ");
    EXPECT_EQ(lines[2].rfind(" response : ", 0), 0u);
    // The folder "Jo O'Brien" cannot end the script's string: only the two quotes around the URL remain.
    EXPECT_NE(lines[1].find("Jo%20O%27Brien"), std::string::npos);
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), '\''), 2);
    // The script ran in the page as it was meant to.
    EXPECT_TRUE(
        waitForPage(web,
                    "$('.screensaver_user_logo').css('background-image').indexOf('O%27Brien/Library/Screen%20Savers/"
                    "Brennex-Orvellum.saver/Contents/Resources/public/images/logos/0.png') >= 0"));

    // The timer applies the logo once a second, three lines each time, whether the file is there or not.
    // A tick that fell into the wait above comes right after it: let it pass first. Four
    // applications take three intervals at least; a busy machine may only make them take longer.
    platform::RunLoop::runFor(0.1);
    events.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(events.waitFor(
        [](const std::vector<std::string>& all) {
            return countWellFormedApplications(logLines(all), logoPath(), expectedScript()) >= 4;
        },
        60));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    auto later = logLines(events.all());
    EXPECT_GE(countWellFormedApplications(later, logoPath(), expectedScript()), 4);
    EXPECT_GE(took.count(), 2.5) << "four applications came faster than one a second";
}

TEST(TelvaViewLogo, BothLogoElementsOfTheLocalPageShowThePicture) {
    const std::string bundle = loadInstalledBundle();
    fs::copy_file(std::string(SAVER_TEST_FIXTURES) + "/logo-magenta.png", logoPath(),
                  fs::copy_options::overwrite_existing);
    Events events;
    auto view = makeView(kFrame, false);
    ASSERT_TRUE(view);
    GtkWidget* window = platform::host::makeWindow(*view, 800, 600, "TelvaView");
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    ASSERT_TRUE(settle(events));
    auto& web = webViewOf(*view);
    ASSERT_TRUE(waitForPage(web,
                            "$('.screensaver_user_logo').length === 2 && "
                            "$('.screensaver_user_logo').toArray().every(function (e) {"
                            " return getComputedStyle(e).backgroundImage.indexOf('logos/0.png') >= 0; })"));
    // Where the two elements are, in the window.
    std::vector<std::array<int, 4>> boxes;
    for (int i = 0; i < 2; ++i) {
        std::string box = web.stringByEvaluatingJavaScriptFromString(
            "(function (r) { return [r.left, r.top, r.width, r.height].map(Math.round).join(' '); })"
            "(document.querySelectorAll('.screensaver_user_logo')[" +
            std::to_string(i) + "].getBoundingClientRect())");
        std::istringstream in(box);
        std::array<int, 4> b{};
        in >> b[0] >> b[1] >> b[2] >> b[3];
        ASSERT_GT(b[2] * b[3], 0) << box;
        boxes.push_back(b);
    }
    int wx = 0, wy = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &wx, &wy);
    bool painted = platform::RunLoop::runUntil(
        [&] {
            Screenshot shot = grabScreen();
            for (const auto& b : boxes) {
                int area = b[2] * b[3];
                if (shot.countColour(testsupport::Rgb{255, 0, 255}, wx + b[0], wy + b[1], wx + b[0] + b[2],
                                     wy + b[1] + b[3]) < area * 8 / 10)
                    return false;
            }
            return true;
        },
        20);
    EXPECT_TRUE(painted) << "the logo is not painted in both elements";
}

TEST(TelvaViewLogo, AChildFramesContextAndLoadEachApplyTheLogoOnceMore) {
    Events events;
    auto view = viewShowingFixturePage(events, "frame-parent.html");
    ASSERT_TRUE(view);
    auto& web = webViewOf(*view);
    platform::RunLoop::runFor(0.5);
    auto all = events.all();
    const std::string path = "log " + logoPath();
    int childEvents = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] != "trace WebView.didCreateJavaScriptContext child" &&
            all[i] != "trace WebView.didFinishLoadForFrame child")
            continue;
        ++childEvents;
        // The next log line is an application's first, and its script runs in the main frame.
        size_t j = i + 1;
        while (j < all.size() && all[j].rfind("log ", 0) != 0) ++j;
        ASSERT_LT(j, all.size());
        EXPECT_EQ(all[j], path) << "after " << all[i];
    }
    EXPECT_GE(childEvents, 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), "trace WebView.didCreateJavaScriptContext child"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "trace WebView.didFinishLoadForFrame child"), 1);
    EXPECT_TRUE(waitForPage(web, "document.getElementById('parent-logo').style.backgroundImage.indexOf('0.png') >= 0"));
}

TEST(TelvaViewLogo, TheFirstApplicationAfterThePageOffersDollarTakesEffect) {
    Events events;
    auto view = viewShowingFixturePage(events, "late-dollar.html");
    ASSERT_TRUE(view);
    auto& web = webViewOf(*view);
    const std::string path = "log " + logoPath();
    const std::string style = "document.querySelector('.screensaver_user_logo').style.backgroundImage";
    // Applications before $ exists fail inside the page and change nothing.
    ASSERT_GE(events.count(path), 1u);
    EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("typeof $"), "undefined");
    EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString(style), "");
    ASSERT_TRUE(waitForPage(web, "typeof $ === 'function'"));
    size_t before = events.count(path);
    ASSERT_TRUE(events.waitFor([&](const std::vector<std::string>& all) {
        size_t n = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == path) ++n;
            if (n > before && all[i].rfind("log  response : ", 0) == 0) return true;
        }
        return false;
    }));
    EXPECT_NE(web.stringByEvaluatingJavaScriptFromString(style).find("0.png"), std::string::npos);
}

// The request's time-out is the page's own: an image that outlasts it neither fails nor stops the
// page, which finishes when the image has ended and gets the logo then.
TEST(TelvaViewLogo, APageWhoseImageOutlastsTheTimeoutStillFinishesWithTheLogo) {
    auto silent = std::make_unique<TinyHttpServer>([](const std::string&) { return std::string(); }, 120);
    const std::string page = resourcePathOf(loadInstalledBundle()) + "/public/slow-image.html";
    std::ofstream(page) << "<html><body><img src=\"http://127.0.0.1:" << silent->port() << "/slow.png\"></body></html>";
    Events events;
    auto view = makeView(kFrame, false);
    ASSERT_TRUE(view);
    ASSERT_TRUE(settle(events));
    events.clear();
    auto url = platform::URL::fileURLWithPath(page, false);
    webViewOf(*view).mainFrame().loadRequest(platform::URLRequest::requestWithURL(url, 0, 1.5));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !silent->requests().empty(); }, 20));
    platform::RunLoop::runFor(3.0);  // twice the time-out
    EXPECT_EQ(events.countPrefix("log webView:didFailLoadWithError"), 0u);
    EXPECT_EQ(events.count("trace WebView.didFinishLoadForFrame main"), 0u) << "the image is still loading";
    silent.reset();  // the image ends without an answer
    const std::string path = "log " + logoPath();
    ASSERT_TRUE(events.waitFor([&](const std::vector<std::string>& all) {
        auto finish = std::find(all.begin(), all.end(), "trace WebView.didFinishLoadForFrame main");
        if (finish == all.end()) return false;
        auto next = std::find_if(finish + 1, all.end(), [](const std::string& e) { return e.rfind("log ", 0) == 0; });
        return next != all.end() && *next == path;
    }));
    EXPECT_EQ(events.countPrefix("log webView:didFailLoadWithError"), 0u);
}
