#pragma once
// The screen saver's view: shows the service's page, remote while the probe host is
// reachable and the bundle's local copy otherwise, with the user's logo applied to it.

#include "networkReachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/screensaver/ScreenSaverView.h"
#include "platform/webkit/WebView.h"

#include <memory>
#include <optional>
#include <string>

class TelvaView : public platform::ScreenSaverView, public platform::FrameLoadDelegate {
public:
    bool initWithFrame(platform::Rect frame, bool isPreview) override;
    void updateString();
    ~TelvaView() override;
    void injectUserLogo(const std::string& path);
    void setLogo();
    std::optional<platform::URL> getUrl(bool flag);
    std::string getLocalDirectory();
    std::string getLocalLogoDirectory();
    void loadWebView(bool flag);
    void hasConnection(const platform::Notification& notification);
    void animateOneFrame() override;
    bool hasConfigureSheet() override;

    void didCreateJavaScriptContext(platform::WebView& webView, platform::JavaScriptContext& context,
                                    platform::WebFrame& frame) override;
    void didFinishLoadForFrame(platform::WebView& webView, platform::WebFrame& frame) override;
    void didFailLoadWithError(platform::WebView& webView, const platform::WebError& error,
                              platform::WebFrame& frame) override;

private:
    std::unique_ptr<networkReachability> reachability;
    std::unique_ptr<platform::WebView> webView;
};
