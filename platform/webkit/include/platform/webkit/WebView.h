#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/URL.h"

namespace platform {

class WebView;

struct WebError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
    std::string failingURL;

    // Error Domain=<domain> Code=<code> "<localizedDescription>" UserInfo={NSErrorFailingURLStringKey=<url>}
    std::string description() const;
};

// WebError domain and code of a load that the request's time-out stopped.
extern const char* const WebErrorDomainURL;
constexpr int WebErrorTimedOut = -1001;

// A frame's script context, as handed to didCreateJavaScriptContext. Opaque.
class JavaScriptContext {
public:
    JavaScriptContext(const JavaScriptContext&) = delete;
    JavaScriptContext& operator=(const JavaScriptContext&) = delete;

private:
    friend class WebView;
    JavaScriptContext() = default;
};

// The main frame, owned by its web view, or a child frame handed to one delegate call.
class WebFrame {
public:
    WebFrame(const WebFrame&) = delete;
    WebFrame& operator=(const WebFrame&) = delete;

    // Returns at once; the web view loads and reports to its frame-load delegate.
    // Only the main frame loads requests; a child frame logs and ignores them.
    void loadRequest(const URLRequest& request);
    bool isMainFrame() const;
    // The frame's name (an iframe's name attribute); empty for the main frame.
    std::string name() const;
    // The address the frame shows, as the page reported it.
    std::string url() const;

private:
    friend class WebView;
    WebFrame(WebView* view, bool isMain, std::string name, std::string url);
    WebView* view_;
    bool isMain_;
    std::string name_;
    std::string url_;
};

class WebPreferences {
public:
    WebPreferences(const WebPreferences&) = delete;
    WebPreferences& operator=(const WebPreferences&) = delete;

    // True for the selectors these preferences implement: "setWebGLEnabled:", "webGLEnabled".
    bool respondsToSelector(const std::string& selector) const;
    void setWebGLEnabled(bool enabled);
    bool webGLEnabled() const;

private:
    friend class WebView;
    explicit WebPreferences(void* settings);
    void* settings_;
};

// All calls come on the main thread, for the main frame and every child frame.
class FrameLoadDelegate {
public:
    virtual ~FrameLoadDelegate();
    virtual void didCreateJavaScriptContext(WebView& webView, JavaScriptContext& context, WebFrame& frame);
    virtual void didFinishLoadForFrame(WebView& webView, WebFrame& frame);
    // Only for a load that failed after the page was committed; failures before commit
    // (refused connection, time-out, blocked port) call no delegate method.
    virtual void didFailLoadWithError(WebView& webView, const WebError& error, WebFrame& frame);
};

// A web view over WebKitGTK of exactly its frame's size. Use on the main thread.
// A page from elsewhere may display and read one local file only: the allowed local file.
class WebView {
public:
    explicit WebView(Rect frame);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    Rect frame() const;
    WebPreferences& preferences();
    // Not owned; nullptr detaches.
    void setFrameLoadDelegate(FrameLoadDelegate* delegate);
    FrameLoadDelegate* frameLoadDelegate() const;
    void setDrawsBackground(bool draws);
    bool drawsBackground() const;
    WebFrame& mainFrame();

    // Runs the script in the main frame's page world and gives its result as text: a string,
    // number or Boolean its text; undefined, null, other values, an exception or no answer within
    // a few seconds the empty text. Pumps the main context while it waits.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // The one local file (an absolute path without "." or ".." steps) that a page from elsewhere
    // may display and read, by any spelling of its file URL, and only while it is a regular file;
    // empty allows none, as does a path that is not so, with a log line. No escaped "/", no query
    // or fragment, no folder listing, no link. A local page that this view loaded itself loads
    // its own files as before. Set it before the first request.
    void setAllowedLocalFile(const std::string& path);
    // Empty until a file is allowed.
    std::string allowedLocalFile() const;

    // Opaque: defined beside the web view's sources.
    struct Impl;

private:
    friend class WebFrame;
    friend struct WebViewImplAccess;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
