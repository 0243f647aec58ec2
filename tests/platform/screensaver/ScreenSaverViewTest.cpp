#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Screenshot.h"
#include "platform/foundation/MainQueue.h"
#include "RunLoopWaits.h"
#include "platform/foundation/Trace.h"
#include "platform/screensaver/ScreenSaverView.h"
#include "platform/screensaver/ScreenSaverViewNative.h"
#include "platform/screensaver/host/SaverHost.h"
#include "platform/webkit/WebView.h"

using namespace platform;

namespace {

struct CountingView : ScreenSaverView {
    int frames = 0;
    void animateOneFrame() override { ++frames; }
};

struct TraceLog {
    TraceLog() {
        setTraceObserver([this](const std::string& e) { events.push_back(e); });
    }
    ~TraceLog() { setTraceObserver(nullptr); }
    std::vector<std::string> events;
};

}  // namespace

TEST(ScreenSaverView, AnimationTimerCallsAnimateOneFrameUntilStopped) {
    MainQueue::adoptCurrentThreadAsMain();
    auto view = std::make_shared<CountingView>();
    ASSERT_TRUE(view->initWithFrame(makeRect(0, 0, 200, 100), true));
    EXPECT_TRUE(view->isPreview());
    EXPECT_FALSE(view->hasConfigureSheet());
    EXPECT_DOUBLE_EQ(view->animationTimeInterval(), 1.0 / 30.0);
    EXPECT_FALSE(view->isAnimating());

    TraceLog trace;
    view->startAnimation();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(trace.events.at(1), "Timer.schedule 0.0333333 repeats=1");
    ASSERT_TRUE(RunLoop::runUntil([&] { return view->frames >= 3; }, 60.0));
    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    const int frames = view->frames;
    RunLoop::runFor(0.2);
    EXPECT_EQ(view->frames, frames);
}

TEST(ScreenSaverView, StopAnimationFromAnimateOneFrameEndsTheTimer) {
    struct StoppingView : ScreenSaverView {
        int frames = 0;
        void animateOneFrame() override {
            ++frames;
            stopAnimation();
        }
    };
    auto view = std::make_shared<StoppingView>();
    ASSERT_TRUE(view->initWithFrame(makeRect(0, 0, 10, 10), false));
    view->startAnimation();
    ASSERT_TRUE(RunLoop::runUntil([&] { return view->frames == 1; }, 60.0));
    RunLoop::runFor(0.2);
    EXPECT_EQ(view->frames, 1);
    EXPECT_FALSE(view->isAnimating());
}

TEST(ScreenSaverView, AddSubviewPlacesTheWebViewAndForgetsItWhenItGoes) {
    auto view = std::make_shared<ScreenSaverView>();
    ASSERT_TRUE(view->initWithFrame(makeRect(0, 0, 300, 200), false));
    EXPECT_FALSE(view->initWithFrame(makeRect(0, 0, 300, 200), false)) << "a view is initialised once";
    auto web = std::make_unique<WebView>(makeRect(0, 0, 300, 200));
    view->addSubview(*web);
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], web.get());
    GtkWidget* container = screenSaverViewWidget(*view);
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    EXPECT_EQ(g_list_length(children), 1u);
    g_list_free(children);
    web.reset();
    EXPECT_TRUE(view->subviews().empty());
}

TEST(ScreenSaverView, AViewThatGoesFirstLeavesItsWebViewIntact) {
    auto web = std::make_unique<WebView>(makeRect(0, 0, 100, 100));
    {
        auto view = std::make_shared<ScreenSaverView>();
        ASSERT_TRUE(view->initWithFrame(makeRect(0, 0, 100, 100), false));
        view->addSubview(*web);
    }
    web->mainFrame().loadRequest(URLRequest::requestWithURL(*URL::URLWithString("about:blank"), 0, 30));
    // A busy machine may start the page's web process after a single evaluation gives up.
    EXPECT_TRUE(RunLoop::runUntil([&] { return web->stringByEvaluatingJavaScriptFromString("1 + 1") == "2"; }, 60))
        << web->stringByEvaluatingJavaScriptFromString("1 + 1");
}

TEST(ScreenSaverViewRegistry, MakesRegisteredClassesOnly) {
    registerScreenSaverClass("CountingView", [] { return std::make_shared<CountingView>(); });
    EXPECT_TRUE(isScreenSaverClassRegistered("CountingView"));
    auto view = makeScreenSaverView("CountingView");
    ASSERT_TRUE(view);
    EXPECT_NE(dynamic_cast<CountingView*>(view.get()), nullptr);
    EXPECT_EQ(makeScreenSaverView("NoSuchView"), nullptr);
}

TEST(ScreenSaverView, AWebViewWithoutBackgroundShowsWhatLiesBehindIt) {
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    const std::string page = std::string(tmp ? tmp : "/tmp") + "/transparent.html";
    std::ofstream(page) << "<html style=\"background: transparent\"><body style=\"margin: 0\"></body></html>";

    const testsupport::Rgb white{255, 255, 255}, black{0, 0, 0};
    for (bool draws : {true, false}) {
        SCOPED_TRACE(draws ? "with background" : "without background");
        auto view = std::make_shared<ScreenSaverView>();
        ASSERT_TRUE(view->initWithFrame(makeRect(0, 0, 200, 150), false));
        WebView web(makeRect(0, 0, 200, 150));
        EXPECT_TRUE(web.drawsBackground());
        web.setDrawsBackground(draws);
        EXPECT_EQ(web.drawsBackground(), draws);
        web.mainFrame().loadRequest(
            URLRequest::requestWithURL(URL::fileURLWithPath(page, false), URLRequestUseProtocolCachePolicy, 30));
        view->addSubview(web);
        GtkWidget* window = host::makeWindow(*view, 200, 150, "background");
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        // Without its own background the web view shows the host window's black backdrop.
        const testsupport::Rgb wanted = draws ? white : black;
        const auto seen = testsupport::waitForRootPixel(
            100, 75, [&](const testsupport::Rgb& c) { return c.near(wanted, 8); }, 60.0);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->near(wanted, 8)) << *seen;
        gtk_widget_destroy(window);
        RunLoop::runFor(0.1);
    }
}
