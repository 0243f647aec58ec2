// Main-frame loads: the request's time-out and cache policy, failures before and after
// commit, and reloading after a web-process crash.

#include <libsoup/soup.h>

#include <cstring>

#include "platform/foundation/Milliseconds.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Trace.h"
#include "LocalFileGuard.h"
#include "WebViewImpl.h"
#include "guard/LocalFileAddress.h"

namespace platform {
namespace {

// Seconds between two reloads after web-process crashes.
constexpr double crashReloadInterval = 5.0;

struct CacheHeader {
    int policy;
    const char* cacheControl;
    const char* pragma;
};

// WebKitGTK has no per-request cache policy; request headers carry it to the cache and the server.
const CacheHeader cacheHeaders[] = {
    {1, "no-cache", "no-cache"},                // reload ignoring local cache data
    {2, "max-stale", nullptr},                  // cache data else load
    {3, "max-stale, only-if-cached", nullptr},  // cache data, don't load
    {4, "no-cache", "no-cache"},                // reload ignoring local and remote cache data
    {5, "max-age=0", nullptr},                  // reload revalidating cache data
};

gboolean onTimeout(gpointer data) {
    auto* impl = static_cast<WebView::Impl*>(data);
    impl->timeoutSource = 0;
    if (impl->loading) impl->stopForTimeout();
    return G_SOURCE_REMOVE;
}

gboolean onCrashReload(gpointer data) {
    auto* impl = static_cast<WebView::Impl*>(data);
    impl->crashReloadSource = 0;
    impl->lastCrashReload = g_get_monotonic_time();
    if (impl->lastRequest) impl->startLoad(*impl->lastRequest);
    return G_SOURCE_REMOVE;
}

void onMainResourceFinished(WebKitWebResource* resource, gpointer data) {
    auto* impl = static_cast<WebView::Impl*>(data);
    if (resource != impl->mainResource) return;  // a replaced load's
    // Images and child frames may take as long as they take: they neither fail nor stop the page.
    impl->cancelTimeout();
}

const char* terminationText(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was terminated";
    }
    return "ended";
}

}  // namespace

void loadRequestWithCachePolicy(WebKitWebView* view, const URLRequest& request) {
    WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url().absoluteString().c_str());
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest);
    for (const CacheHeader& entry : cacheHeaders) {
        if (entry.policy != request.cachePolicy() || headers == nullptr) continue;
        soup_message_headers_replace(headers, "Cache-Control", entry.cacheControl);
        if (entry.pragma) soup_message_headers_replace(headers, "Pragma", entry.pragma);
    }
    webkit_web_view_load_request(view, uriRequest);
    g_object_unref(uriRequest);
}

void WebView::Impl::beginLoad() {
    loading = true;
    committed = false;
    failed = false;
    timedOut = false;
    substituted = false;
    forgetMainResource();
}

bool WebView::Impl::isUnderWay(const URLRequest& request) const {
    return loading && !committed && !failed && lastRequest &&
           lastRequest->url().absoluteString() == request.url().absoluteString() &&
           lastRequest->cachePolicy() == request.cachePolicy() &&
           lastRequest->timeoutInterval() == request.timeoutInterval();
}

void WebView::Impl::startLoad(const URLRequest& request) {
    // WebKitGTK may lose a navigation that replaces one to the same address before it has begun:
    // the network process opens a connection for each and sends the request on neither.
    if (isUnderWay(request)) {
        if (traceEnabled()) trace("WebView.loadAlreadyUnderWay " + request.url().absoluteString());
        return;
    }
    lastRequest = request;
    // A local page of the view's own choosing loads its scripts, styles and pictures.
    if (request.url().isFileURL()) {
        if (const auto path = localFilePath(request.url().absoluteString(), true)) guardAddLocalPage(*path);
    }
    // Until WebKit starts this load, it still reports the end of the one this replaces.
    replacing = loading;
    beginLoad();
    cancelTimeout();
    loadRequestWithCachePolicy(view, request);
    // WebKitGTK sets no time-out per request; the layer stops the load when it runs out.
    if (request.timeoutInterval() > 0) armTimeout();
}

void WebView::Impl::armTimeout() {
    cancelTimeout();
    if (!lastRequest || lastRequest->timeoutInterval() <= 0) return;
    timeoutSource = g_timeout_add(clampedMilliseconds(lastRequest->timeoutInterval() * 1000.0), onTimeout, this);
}

void WebView::Impl::cancelTimeout() {
    if (timeoutSource) {
        g_source_remove(timeoutSource);
        timeoutSource = 0;
    }
}

void WebView::Impl::watchMainResource(WebKitWebResource* resource) {
    forgetMainResource();
    mainResource = WEBKIT_WEB_RESOURCE(g_object_ref(resource));
    g_signal_connect(mainResource, "finished", G_CALLBACK(onMainResourceFinished), this);
}

void WebView::Impl::forgetMainResource() {
    if (!mainResource) return;
    g_signal_handlers_disconnect_by_data(mainResource, this);
    g_object_unref(mainResource);
    mainResource = nullptr;
}

void WebView::Impl::onLoadChanged(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            replacing = false;
            // A load the page started itself (a link, a script): it has no request of ours.
            if (!loading) beginLoad();
            // The time-out counts from the moment WebKit begins, not from a web process still starting.
            if (timeoutSource) armTimeout();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
        case WEBKIT_LOAD_COMMITTED: {
            const char* uri = webkit_web_view_get_uri(view);
            if (lastRequest && uri && std::strcmp(uri, "about:blank") == 0 &&
                lastRequest->url().absoluteString() != "about:blank") {
                substituted = true;
                failed = true;
                cancelTimeout();
                if (traceEnabled()) trace("WebView.loadFailedBeforeCommit " + lastRequest->url().absoluteString());
                break;
            }
            committed = true;
            if (timeoutSource) armTimeout();
            break;
        }
        case WEBKIT_LOAD_FINISHED: {
            if (replacing) break;  // the replaced load's end
            const bool report = loading && !failed;
            loading = false;
            cancelTimeout();
            if (report) {
                callDelegate("WebView.didFinishLoadForFrame main", [this](FrameLoadDelegate& d, WebView& webView) {
                    d.didFinishLoadForFrame(webView, *mainFrame);
                });
            }
            break;
        }
    }
}

void WebView::Impl::stopForTimeout() {
    timedOut = true;
    if (traceEnabled() && lastRequest) trace("WebView.timeout " + lastRequest->url().absoluteString());
    // A load WebKit has not begun yet (its web process still starting) ends without load-failed,
    // so the layer reports the time-out itself and ignores what WebKit says of the stopped load.
    webkit_web_view_stop_loading(view);
    WebError webError;
    webError.failingURL = lastRequest ? lastRequest->url().absoluteString() : "";
    webError.domain = WebErrorDomainURL;
    webError.code = WebErrorTimedOut;
    webError.localizedDescription = "The request timed out.";
    reportFailure(webError);
}

void WebView::Impl::onLoadFailed(const char* uri, GError* error) {
    if (timedOut || failed || replacing) return;  // already reported, or the replaced load's end
    WebError webError;
    webError.failingURL = uri ? uri : "";
    if (error) {
        webError.domain = g_quark_to_string(error->domain);
        webError.code = error->code;
        webError.localizedDescription = error->message ? error->message : "";
    }
    reportFailure(webError);
}

void WebView::Impl::reportFailure(const WebError& webError) {
    failed = true;
    loading = false;
    cancelTimeout();
    if (!committed) {
        if (traceEnabled()) trace("WebView.loadFailedBeforeCommit " + webError.failingURL);
        return;
    }
    callDelegate("WebView.didFailLoadWithError main", [this, webError](FrameLoadDelegate& d, WebView& webView) {
        d.didFailLoadWithError(webView, webError, *mainFrame);
    });
}

void WebView::Impl::onWebProcessTerminated(WebKitWebProcessTerminationReason reason) {
    if (traceEnabled()) trace("WebView.webProcessTerminated");
    loading = false;
    cancelTimeout();
    if (!lastRequest) {
        systemLog(std::string("WebView: the web process ") + terminationText(reason) + "; nothing to reload");
        return;
    }
    if (crashReloadSource) return;  // a reload is already due
    const gint64 now = g_get_monotonic_time();
    const gint64 earliest = lastCrashReload + static_cast<gint64>(crashReloadInterval * 1e6);
    const guint delayMs = (lastCrashReload == 0 || now >= earliest) ? 0u : static_cast<guint>((earliest - now) / 1000);
    systemLog(std::string("WebView: the web process ") + terminationText(reason) + "; reloading " +
              lastRequest->url().absoluteString() + (delayMs ? " in " + std::to_string(delayMs) + " ms" : ""));
    crashReloadSource = g_timeout_add(delayMs, onCrashReload, this);
}

}  // namespace platform
