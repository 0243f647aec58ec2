// A small screen saver for the platform's tests: shows its page (or PROBE_PAGE_URL) in a web view.

#include <cstdlib>
#include <memory>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/SystemLog.h"
#include "platform/screensaver/ScreenSaverView.h"
#include "platform/webkit/WebView.h"

using namespace platform;

class ProbeView : public ScreenSaverView, public FrameLoadDelegate {
public:
    bool initWithFrame(Rect frame, bool isPreview) override {
        if (!ScreenSaverView::initWithFrame(frame, isPreview)) return false;
        webView_ = std::make_unique<WebView>(makeRect(0, 0, frame.size.width, frame.size.height));
        webView_->setFrameLoadDelegate(this);
        webView_->setAllowedLocalFile(resourcePath() + "/images/pic.png");
        const char* page = std::getenv("PROBE_PAGE_URL");
        std::optional<URL> url;
        if (page && *page) {
            url = URL::URLWithString(page);
        } else {
            const std::string text = URL::fileURLWithPath(resourcePath() + "/index.html", false).description() +
                                     "?probe=1" + (isPreview ? "&is_preview=1" : "");
            url = URL::URLWithString(text);
        }
        if (url) {
            webView_->mainFrame().loadRequest(URLRequest::requestWithURL(*url, 0, 30.0));
            systemLog("ProbeView: " + url->description());
        }
        addSubview(*webView_);
        return true;
    }

    void didFinishLoadForFrame(WebView&, WebFrame& frame) override {
        systemLog(std::string("ProbeView: finished ") + (frame.isMainFrame() ? "main " : "child ") + frame.url());
    }

    void didFailLoadWithError(WebView&, const WebError& error, WebFrame&) override {
        systemLog("ProbeView: failed " + error.description());
    }

private:
    static std::string resourcePath() {
        const auto bundle = PLATFORM_BUNDLE_FOR_THIS_CODE();
        return bundle ? bundle->resourcePath() : std::string(".");
    }
    std::unique_ptr<WebView> webView_;
};

PLATFORM_REGISTER_SCREEN_SAVER_CLASS(ProbeView)

// For the bundle tests: the resources folder as code inside this bundle finds it.
extern "C" const char* platformProbeResourcePath() {
    static std::string path;
    const auto bundle = PLATFORM_BUNDLE_FOR_THIS_CODE();
    path = bundle ? bundle->resourcePath() : "";
    return path.c_str();
}
