#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "RunLoopWaits.h"
#include "platform/webkit/WebView.h"
#include "platform/webkit/WebViewNative.h"

namespace webtest {

using namespace platform;

// Ends the web view's web process as a crash would.
inline void terminateWebProcess(WebView& view) {
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(webViewWidget(view)));
}

// Records the delegate calls as "context main", "finish child:<name>", "fail main <code>".
struct Recorder : FrameLoadDelegate {
    std::vector<std::string> events;

    static std::string label(WebFrame& frame) { return frame.isMainFrame() ? "main" : "child:" + frame.name(); }
    void didCreateJavaScriptContext(WebView&, JavaScriptContext&, WebFrame& frame) override {
        events.push_back("context " + label(frame));
    }
    void didFinishLoadForFrame(WebView&, WebFrame& frame) override { events.push_back("finish " + label(frame)); }
    void didFailLoadWithError(WebView&, const WebError& error, WebFrame& frame) override {
        events.push_back("fail " + label(frame) + " " + std::to_string(error.code));
        lastError = error;
    }
    int count(const std::string& event) const {
        int n = 0;
        for (const auto& e : events) n += e == event;
        return n;
    }
    WebError lastError;
};

inline bool waitFor(const std::function<bool()>& done, double timeoutSeconds = 60.0) {
    return RunLoop::runUntil(done, timeoutSeconds);
}

inline std::string testTmp() {
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    return tmp ? tmp : "/tmp";
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string makeFolder(const std::string& path) {
    mkdir(path.c_str(), 0755);
    return path;
}

// A web view of the given size shown in its own window.
struct ShownWebView {
    explicit ShownWebView(int width = 400, int height = 300) {
        MainQueue::adoptCurrentThreadAsMain();
        view = std::make_unique<WebView>(makeRect(0, 0, width, height));
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window), webViewWidget(*view));
        gtk_widget_show_all(window);
        view->setFrameLoadDelegate(&recorder);
    }
    ~ShownWebView() {
        view.reset();
        gtk_widget_destroy(window);
    }
    void load(const std::string& url, double timeout = 30.0, int cachePolicy = 0) {
        const auto parsed = URL::URLWithString(url);
        ASSERT_TRUE(parsed) << url;
        view->mainFrame().loadRequest(URLRequest::requestWithURL(*parsed, cachePolicy, timeout));
    }
    // Starts the web process with a blank page, so that a busy machine's slow start does not
    // count against a short time-out; forgets the blank page's calls.
    void warmUp() {
        load("about:blank");
        ASSERT_TRUE(waitForEvent("finish main"));
        recorder.events.clear();
    }
    bool waitForEvent(const std::string& event, int times = 1, double timeout = 60.0) {
        return waitFor([&] { return recorder.count(event) >= times; }, timeout);
    }
    std::string eval(const std::string& script) { return view->stringByEvaluatingJavaScriptFromString(script); }

    Recorder recorder;
    std::unique_ptr<WebView> view;
    GtkWidget* window = nullptr;
};

}  // namespace webtest
