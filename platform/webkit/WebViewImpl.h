#pragma once

// Private to the web view's sources: holds WebKitGTK types.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/webkit/WebView.h"
#include "platform/webkit/WebViewNative.h"

namespace platform {

struct WebView::Impl {
    WebView* owner = nullptr;
    Rect frame;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* contentManager = nullptr;
    std::unique_ptr<WebPreferences> preferences;
    std::unique_ptr<WebFrame> mainFrame;
    FrameLoadDelegate* delegate = nullptr;
    bool drawsBackground = true;
    std::string allowedFile;
    // Cleared when the web view goes, so that late callbacks find nothing to call.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // The current main-frame load.
    std::optional<URLRequest> lastRequest;
    bool loading = false;
    bool committed = false;
    bool failed = false;
    bool timedOut = false;
    // WebKit shows about:blank in place of a request to a blocked port: a failure before commit.
    bool substituted = false;
    // From a request that replaces a load in progress until WebKit starts it.
    bool replacing = false;
    guint timeoutSource = 0;
    // The main frame's own resource; the request's time-out ends when it has arrived.
    WebKitWebResource* mainResource = nullptr;

    // Web-process crash recovery.
    gint64 lastCrashReload = 0;
    guint crashReloadSource = 0;

    // Calls the delegate, never from inside a nested wait such as a script evaluation, and not
    // at all once the web view has gone. The trace event marks the moment of the call.
    void callDelegate(std::string traceEvent, std::function<void(FrameLoadDelegate&, WebView&)> call);

    // The state of a new main-frame load, ours or one the page started.
    void beginLoad();
    void startLoad(const URLRequest& request);
    // A load of this very request has been asked for and has not committed or failed yet.
    bool isUnderWay(const URLRequest& request) const;
    void armTimeout();
    void cancelTimeout();
    void onLoadChanged(WebKitLoadEvent event);
    void onLoadFailed(const char* uri, GError* error);
    void watchMainResource(WebKitWebResource* resource);
    void forgetMainResource();
    void stopForTimeout();
    void reportFailure(const WebError& error);
    void onWebProcessTerminated(WebKitWebProcessTerminationReason reason);
    void onFrameEvent(const std::string& kind, bool isMain, const std::string& name, const std::string& url);
    void installFrameEvents();
};

// The sources' way from a web view to its state.
struct WebViewImplAccess {
    static WebView::Impl& of(WebView& view) { return *view.impl_; }
};

// Loads a request into a WebKitWebView with the request's cache policy in its headers.
void loadRequestWithCachePolicy(WebKitWebView* view, const URLRequest& request);

}  // namespace platform
