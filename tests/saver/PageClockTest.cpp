// The bundle's local page on a clock that the test moves: what its clock and messages show, and
// that a night of it builds no formatter and no nodes per second (the web process grew by them).
#include "SaverTestSupport.h"

#include "platform/foundation/URL.h"
#include "platform/webkit/WebView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

using namespace savertest;
namespace fs = std::filesystem;

namespace {

// The bundle's own page with the fake clock's script ahead of all of its own, beside it.
std::string pageOnFakeClock(const std::string& query) {
    const std::string folder = resourcePathOf(loadInstalledBundle()) + "/public/";
    std::ifstream in(folder + "screensaver.html");
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t firstScript = html.find("<script");
    if (firstScript == std::string::npos) return "";
    html.insert(firstScript, "<script src=\"fake-clock.js\"></script>\n");
    std::ofstream(folder + "page-on-fake-clock.html") << html;
    fs::copy_file(std::string(SAVER_TEST_FIXTURES) + "/pages/fake-clock.js", folder + "fake-clock.js",
                  fs::copy_options::overwrite_existing);
    return platform::URL::fileURLWithPath(folder + "page-on-fake-clock.html", false).absoluteString() + "?" + query;
}

class PageOnFakeClock : public ::testing::Test {
protected:
    void SetUp() override {
        loadInstalledBundle();  // GTK, WebKit and the main queue ready
        view = std::make_unique<platform::WebView>(platform::makeRect(0, 0, 800, 600));
    }
    void load(const std::string& query) {
        const std::string address = pageOnFakeClock(query);
        ASSERT_FALSE(address.empty());
        web().mainFrame().loadRequest(
            platform::URLRequest::requestWithURL(*platform::URL::URLWithString(address), 0, 30));
        // The page of this query, not the one before it.
        ASSERT_TRUE(waitForPage(web(), "location.search === '?" + query +
                                           "' && typeof __clock === 'object' && "
                                           "document.readyState === 'complete'"));
        advance(0);  // jQuery runs its ready handlers from a timer
        ASSERT_NE(text("time"), "--:--");
        stats();  // what the start-up built does not count
    }
    std::string js(const std::string& expression) { return web().stringByEvaluatingJavaScriptFromString(expression); }
    // In steps of five minutes at most, so that each evaluation answers within its time-out.
    void advance(double seconds) {
        do {
            const double step = std::min(seconds, 300.0);
            seconds -= step;
            if (js("__clock.advance(" + std::to_string(step * 1000) + "), 'done'") != "done") {
                ADD_FAILURE() << "the page did not answer";
                return;
            }
        } while (seconds > 0);
    }
    std::string text(const std::string& id) { return js("document.getElementById('" + id + "').textContent"); }
    // The fake now's date as Date's own locale formatting gives it.
    std::string expectedDate() {
        return js("new Date().toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long' })");
    }

    struct Stats {
        long formatters = -1, changes = -1, nodesAdded = -1, timers = -1, elements = -1;
    };
    Stats stats() {
        const std::string s = js("__clock.stats()");
        auto field = [&s](const char* name) {
            std::smatch m;
            return std::regex_search(s, m, std::regex(std::string("\"") + name + "\":(\\d+)")) ? std::stol(m[1]) : -1L;
        };
        return {field("formatters"), field("changes"), field("nodesAdded"), field("timers"), field("elements")};
    }

    std::unique_ptr<platform::WebView> view;
    platform::WebView& web() { return *view; }
};

TEST_F(PageOnFakeClock, ClockShowsTheMinuteAndTurnsTheDateAtMidnight) {
    load("screensaver=1");
    // The fake clock starts at 15 December 2026, 23:58:30.
    const std::string december15 = expectedDate();
    EXPECT_EQ(text("time"), "23:58");
    EXPECT_EQ(text("date"), december15);
    const struct {
        double seconds;  // moved on by
        const char* time;
        bool nextDay;
    } steps[] = {
        {29.0, "23:58", false},  // 23:58:59
        {1.0, "23:59", false},   // the minute turns within a second
        {59.0, "23:59", false},  // 23:59:59
        {1.0, "00:00", true},    // and so does the day
        {3600.0 * 9 + 60 * 7, "09:07", true},
    };
    for (const auto& s : steps) {
        advance(s.seconds);
        EXPECT_EQ(text("time"), s.time) << "after " << s.seconds << " s more";
        EXPECT_EQ(text("date") == december15, !s.nextDay) << text("date");
        EXPECT_EQ(text("date"), expectedDate());
    }
}

TEST_F(PageOnFakeClock, MessagesTurnEveryTwelveSecondsAfterTheirFade) {
    load("screensaver=1");
    std::vector<std::string> shown{text("message")};
    EXPECT_EQ(shown[0], "Your workspace is resting.");
    double elapsed = 0;
    auto at = [&](double t) {
        advance(t - elapsed);
        elapsed = t;
    };
    for (int k = 1; k <= 4; ++k) {
        at(12.0 * k + 0.5);  // fading out: the old text still
        EXPECT_EQ(text("message"), shown.back()) << "rotation " << k;
        at(12.0 * k + 0.7);  // fading in: the next text
        shown.push_back(text("message"));
        at(12.0 * k + 1.3);
        // Back to the stylesheet's opacity (a transition runs on real time: give it that).
        EXPECT_TRUE(waitForPage(web(), "getComputedStyle(document.getElementById('message')).opacity === '0.85'", 5));
    }
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(shown[i], shown[j]);
    EXPECT_EQ(shown[4], shown[0]);
}

// A night in an hour's steps, full screen and in the preview: no formatter built, texts changed
// only as often as what the page shows changes (each minute, each day, each message), and as many
// timers and elements pending in the eighth hour as in the first.
TEST_F(PageOnFakeClock, ANightBuildsNothingPerSecond) {
    for (const char* query : {"screensaver=1", "screensaver=1&is_preview=1"}) {
        SCOPED_TRACE(query);
        load(query);
        Stats firstHour;
        for (int hour = 1; hour <= 8; ++hour) {
            advance(3600);
            const Stats s = stats();
            ASSERT_GE(s.elements, 0) << "no answer from the page";
            EXPECT_LE(s.formatters, 1) << "hour " << hour;
            const long shownChanges = 60 + 1 + 300;
            EXPECT_LE(s.changes, 2 * shownChanges) << "hour " << hour;
            EXPECT_LE(s.nodesAdded, shownChanges) << "hour " << hour;
            EXPECT_LE(s.timers, 3) << "hour " << hour;
            if (hour == 1) firstHour = s;
            EXPECT_EQ(s.timers, firstHour.timers) << "hour " << hour;
            EXPECT_EQ(s.elements, firstHour.elements) << "hour " << hour;
        }
    }
}

}  // namespace
