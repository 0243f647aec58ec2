#include "platform/webkit/WebView.h"

#include <cstdio>
#include <stdexcept>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Trace.h"
#include "LocalFilePatterns.h"
#include "LocalFileGuard.h"
#include "guard/LocalFileGuardMessages.h"
#include "WebViewImpl.h"

namespace platform {

const char* const WebErrorDomainURL = "NSURLErrorDomain";

std::string WebError::description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription +
           "\" UserInfo={NSErrorFailingURLStringKey=" + failingURL + "}";
}

FrameLoadDelegate::~FrameLoadDelegate() = default;
void FrameLoadDelegate::didCreateJavaScriptContext(WebView&, JavaScriptContext&, WebFrame&) {}
void FrameLoadDelegate::didFinishLoadForFrame(WebView&, WebFrame&) {}
void FrameLoadDelegate::didFailLoadWithError(WebView&, const WebError&, WebFrame&) {}

WebFrame::WebFrame(WebView* view, bool isMain, std::string name, std::string url)
    : view_(view), isMain_(isMain), name_(std::move(name)), url_(std::move(url)) {}

void WebFrame::loadRequest(const URLRequest& request) {
    if (traceEnabled()) {
        char parameters[64];
        std::snprintf(parameters, sizeof parameters, " cachePolicy=%d timeout=%g", request.cachePolicy(),
                      request.timeoutInterval());
        trace("WebFrame.loadRequest " + request.url().absoluteString() + parameters);
    }
    if (!isMain_) {
        systemLog("WebFrame: only the main frame loads requests; ignored " + request.url().absoluteString());
        return;
    }
    view_->impl_->startLoad(request);
}

bool WebFrame::isMainFrame() const { return isMain_; }

std::string WebFrame::name() const { return name_; }

std::string WebFrame::url() const {
    if (isMain_ && view_->impl_->view) {
        const char* uri = webkit_web_view_get_uri(view_->impl_->view);
        return uri ? uri : "";
    }
    return url_;
}

WebPreferences::WebPreferences(void* settings) : settings_(settings) {}

bool WebPreferences::respondsToSelector(const std::string& selector) const {
    return selector == "setWebGLEnabled:" || selector == "webGLEnabled";
}

void WebPreferences::setWebGLEnabled(bool enabled) {
    if (traceEnabled()) trace(std::string("WebPreferences.setWebGLEnabled ") + (enabled ? "1" : "0"));
    webkit_settings_set_enable_webgl(static_cast<WebKitSettings*>(settings_), enabled);
}

bool WebPreferences::webGLEnabled() const {
    return webkit_settings_get_enable_webgl(static_cast<WebKitSettings*>(settings_));
}

namespace {

std::string formatRect(const Rect& r) {
    char text[128];
    std::snprintf(text, sizeof text, "%g,%g %gx%g", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return text;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    static_cast<WebView::Impl*>(data)->onLoadChanged(event);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    static_cast<WebView::Impl*>(data)->onLoadFailed(uri, error);
    return TRUE;  // no error page of WebKit's own: the view shows what it had
}

void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    static_cast<WebView::Impl*>(data)->onWebProcessTerminated(reason);
}

void onResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
    if (resource == webkit_web_view_get_main_resource(view))
        static_cast<WebView::Impl*>(data)->watchMainResource(resource);
}

void onProgress(GObject*, GParamSpec*, gpointer data) {
    auto* impl = static_cast<WebView::Impl*>(data);
    // Data is arriving: the request's time-out counts idle time, as the platform's does, until
    // the main resource has arrived (which cancels it).
    if (impl->loading && impl->timeoutSource) impl->armTimeout();
}

gboolean onUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), LOCAL_FILE_GUARD_REFUSED) != 0) return FALSE;
    GVariant* uri = webkit_user_message_get_parameters(message);
    if (uri && g_variant_is_of_type(uri, G_VARIANT_TYPE_STRING))
        systemLog(std::string("WebView: a page from elsewhere may not load ") + g_variant_get_string(uri, nullptr));
    return TRUE;
}

}  // namespace

WebView::WebView(Rect frame) : impl_(std::make_unique<Impl>()) {
    if (traceEnabled()) trace("WebView.init " + formatRect(frame));
    prepareWebKitEnvironment();
    installLocalFileGuard();
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("WebView: no display");

    Impl& d = *impl_;
    d.owner = this;
    d.frame = frame;

    WebKitSettings* settings = webkit_settings_new();
    d.contentManager = webkit_user_content_manager_new();
    d.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "user-content-manager", d.contentManager, nullptr));
    g_object_ref_sink(d.view);
    g_object_unref(settings);
    d.preferences.reset(new WebPreferences(webkit_web_view_get_settings(d.view)));
    d.mainFrame.reset(new WebFrame(this, true, "", ""));

    // Exactly the frame's size, whatever the container offers.
    gtk_widget_set_size_request(GTK_WIDGET(d.view), static_cast<int>(frame.size.width),
                                static_cast<int>(frame.size.height));
    gtk_widget_set_hexpand(GTK_WIDGET(d.view), FALSE);
    gtk_widget_set_vexpand(GTK_WIDGET(d.view), FALSE);

    d.installFrameEvents();
    g_signal_connect(d.view, "load-changed", G_CALLBACK(onLoadChanged), &d);
    g_signal_connect(d.view, "load-failed", G_CALLBACK(onLoadFailed), &d);
    g_signal_connect(d.view, "web-process-terminated", G_CALLBACK(onTerminated), &d);
    g_signal_connect(d.view, "notify::estimated-load-progress", G_CALLBACK(onProgress), &d);
    g_signal_connect(d.view, "resource-load-started", G_CALLBACK(onResourceLoadStarted), &d);
    g_signal_connect(d.view, "user-message-received", G_CALLBACK(onUserMessage), &d);
}

WebView::~WebView() {
    Impl& d = *impl_;
    *d.alive = false;
    if (!d.allowedFile.empty()) guardForgetFile(d.allowedFile);
    d.cancelTimeout();
    d.forgetMainResource();
    if (d.crashReloadSource) g_source_remove(d.crashReloadSource);
    g_signal_handlers_disconnect_by_data(d.view, &d);
    g_signal_handlers_disconnect_by_data(d.contentManager, &d);
    webkit_web_view_stop_loading(d.view);
    // Takes the widget out of whatever shows it.
    gtk_widget_destroy(GTK_WIDGET(d.view));
    g_object_unref(d.view);
    g_object_unref(d.contentManager);
}

Rect WebView::frame() const { return impl_->frame; }

WebPreferences& WebView::preferences() { return *impl_->preferences; }

void WebView::setFrameLoadDelegate(FrameLoadDelegate* delegate) {
    if (traceEnabled()) trace("WebView.setFrameLoadDelegate");
    impl_->delegate = delegate;
}

FrameLoadDelegate* WebView::frameLoadDelegate() const { return impl_->delegate; }

void WebView::setDrawsBackground(bool draws) {
    if (traceEnabled()) trace(std::string("WebView.setDrawsBackground ") + (draws ? "1" : "0"));
    impl_->drawsBackground = draws;
    const GdkRGBA color = draws ? GdkRGBA{1, 1, 1, 1} : GdkRGBA{0, 0, 0, 0};
    webkit_web_view_set_background_color(impl_->view, &color);
}

bool WebView::drawsBackground() const { return impl_->drawsBackground; }

WebFrame& WebView::mainFrame() { return *impl_->mainFrame; }

namespace {

// A path the engine would name otherwise ("." or ".." steps) would match no address a page asks for.
bool isPlainAbsoluteFile(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.back() == '/') return false;
    const std::string slashed = path + "/";
    return slashed.find("/./") == std::string::npos && slashed.find("/../") == std::string::npos;
}

}  // namespace

void WebView::setAllowedLocalFile(const std::string& path) {
    Impl& d = *impl_;
    if (!d.allowedFile.empty()) guardForgetFile(d.allowedFile);
    d.allowedFile.clear();
    std::vector<std::string> patterns;
    if (!path.empty() && !isPlainAbsoluteFile(path)) {
        systemLog("WebView: the local file \"" + path +
                  "\" is not an absolute file path without . or .. steps; pages may display no local file");
    } else if (!path.empty() && installLocalFileGuard()) {
        d.allowedFile = path;
        guardAllowFile(path);
        patterns = localFilePatterns(path);
    }
    std::vector<const gchar*> allowlist;
    for (const std::string& pattern : patterns) allowlist.push_back(pattern.c_str());
    allowlist.push_back(nullptr);
    webkit_web_view_set_cors_allowlist(d.view, allowlist.size() > 1 ? allowlist.data() : nullptr);
}

std::string WebView::allowedLocalFile() const { return impl_->allowedFile; }

GtkWidget* webViewWidget(WebView& view) { return GTK_WIDGET(WebViewImplAccess::of(view).view); }

void WebView::Impl::callDelegate(std::string traceEvent, std::function<void(FrameLoadDelegate&, WebView&)> call) {
    std::weak_ptr<bool> stillAlive = alive;
    RunLoop::performOutsideNestedWaits([this, stillAlive, traceEvent = std::move(traceEvent), call = std::move(call)] {
        const std::shared_ptr<bool> flag = stillAlive.lock();
        if (!flag || !*flag) return;
        if (traceEnabled()) trace(traceEvent);
        if (delegate) call(*delegate, *owner);
    });
}

}  // namespace platform
