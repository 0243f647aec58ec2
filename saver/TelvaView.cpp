#include "TelvaView.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Timer.h"

#include <cstdio>

namespace {

const char* const kRemotePageAddress = ORVELLUM_REMOTE_PAGE_URL;
const char* const kNotificationName = "ISREACHABLE";
const double kRequestTimeout = 30.0;

// The resources of the bundle that holds this class, not of the host program.
std::string resourcePath() {
    auto bundle = PLATFORM_BUNDLE_FOR_THIS_CODE();
    return bundle ? bundle->resourcePath() : std::string();
}

// The URL text goes between single quotes inside a script: escape what could end that
// string or the url( ) around it, so that a folder named O'Brien stays part of the address.
// %XX of these still names the same file.
std::string escapeForScriptString(const std::string& urlText) {
    std::string out;
    for (unsigned char c : urlText) {
        if (c == '\'' || c == '\\' || c == '"' || c == ')' || c < 0x20 || c == 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

bool TelvaView::initWithFrame(platform::Rect frame, bool isPreview) {
    if (!ScreenSaverView::initWithFrame(frame, isPreview)) return false;
    platform::NotificationCenter::defaultCenter().addObserver(this, &TelvaView::hasConnection, kNotificationName,
                                                              nullptr);
    reachability = std::make_unique<networkReachability>();
    reachability->start();
    webView = std::make_unique<platform::WebView>(platform::makeRect(0, 0, frame.size.width, frame.size.height));
    // The remote page may show the logo file, and no other local file.
    webView->setAllowedLocalFile(getLocalLogoDirectory() + "0.png");
    platform::WebPreferences& preferences = webView->preferences();
    if (preferences.respondsToSelector("setWebGLEnabled:")) preferences.setWebGLEnabled(true);
    webView->setFrameLoadDelegate(this);
    webView->setDrawsBackground(false);
    loadWebView(!reachability->isReachable());
    addSubview(*webView);
    // Not kept: the run loop holds the timer and the timer holds the view.
    platform::Timer::scheduledTimerWithTimeInterval(1.0, std::static_pointer_cast<TelvaView>(shared_from_this()),
                                                    &TelvaView::updateString, nullptr, true);
    return true;
}

void TelvaView::updateString() { setLogo(); }

TelvaView::~TelvaView() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void TelvaView::injectUserLogo(const std::string& path) {
    platform::systemLog(path);
    std::string url = escapeForScriptString(platform::URL::fileURLWithPath(path, false).absoluteString());
    std::string script = "$(\".screensaver_user_logo\").css(\"background-image\", \"url('" + url + "')\"); ";
    std::string response = webView->stringByEvaluatingJavaScriptFromString(script);
    platform::systemLog(script);
    platform::systemLog(" response : " + response);
}

void TelvaView::setLogo() { injectUserLogo(getLocalLogoDirectory() + "0.png"); }

std::optional<platform::URL> TelvaView::getUrl(bool flag) {
    if (!flag) return platform::URL::URLWithString(kRemotePageAddress);
    std::string path = resourcePath() + "/public/screensaver.html";
    std::string text = platform::URL::fileURLWithPath(path, false).description();
    text += std::string("?screensaver=1") + (isPreview() ? "&is_preview=1" : "");
    return platform::URL::URLWithString(text);
}

std::string TelvaView::getLocalDirectory() { return resourcePath() + "/public/"; }

std::string TelvaView::getLocalLogoDirectory() { return resourcePath() + "/public/images/logos/"; }

void TelvaView::loadWebView(bool flag) {
    platform::WebFrame& frame = webView->mainFrame();
    std::optional<platform::URL> url = getUrl(flag);
    if (!url) {
        platform::systemLog("(null)");  // an address that is no URL: nothing to request
        return;
    }
    frame.loadRequest(
        platform::URLRequest::requestWithURL(*url, platform::URLRequestUseProtocolCachePolicy, kRequestTimeout));
    platform::systemLog(url->description());
}

void TelvaView::hasConnection(const platform::Notification&) { loadWebView(!reachability->isReachable()); }

void TelvaView::animateOneFrame() { stopAnimation(); }

bool TelvaView::hasConfigureSheet() { return false; }

void TelvaView::didCreateJavaScriptContext(platform::WebView&, platform::JavaScriptContext&, platform::WebFrame&) {
    setLogo();
}

void TelvaView::didFinishLoadForFrame(platform::WebView&, platform::WebFrame&) { setLogo(); }

void TelvaView::didFailLoadWithError(platform::WebView&, const platform::WebError& error, platform::WebFrame&) {
    platform::systemLog("webView:didFailLoadWithError:forFrame: error=" + error.description());
}

PLATFORM_REGISTER_SCREEN_SAVER_CLASS(TelvaView)
