#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace platform {

class Timer;
class WebView;

// Base class of a screen saver's principal class. The host makes the view through the class
// registry (always inside a std::shared_ptr), calls initWithFrame, shows it and starts its animation.
class ScreenSaverView : public std::enable_shared_from_this<ScreenSaverView> {
public:
    ScreenSaverView();
    virtual ~ScreenSaverView();
    ScreenSaverView(const ScreenSaverView&) = delete;
    ScreenSaverView& operator=(const ScreenSaverView&) = delete;

    // false means the view could not be made (nil); a derived class then gives false too.
    virtual bool initWithFrame(Rect frame, bool isPreview);
    bool isPreview() const;
    Rect frame() const;

    // The animation timer calls animateOneFrame every animationTimeInterval() seconds
    // (1/30 s by default) on the main thread while the view is animating.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    virtual void animateOneFrame();
    virtual bool hasConfigureSheet();
    double animationTimeInterval() const;
    void setAnimationTimeInterval(double seconds);

    // Shows the web view at its frame's origin inside this view. Not owned: the web view
    // must outlive its place here or be destroyed first (which takes it out).
    void addSubview(WebView& view);
    const std::vector<WebView*>& subviews() const;

    // Opaque: defined beside the view's sources.
    struct Impl;

private:
    friend struct ScreenSaverViewImplAccess;
    std::unique_ptr<Impl> impl_;
};

using ScreenSaverViewFactory = std::function<std::shared_ptr<ScreenSaverView>()>;

// The class registry that a bundle fills when it is loaded.
void registerScreenSaverClass(const std::string& name, ScreenSaverViewFactory make);
// nullptr when no class of that name is registered.
std::shared_ptr<ScreenSaverView> makeScreenSaverView(const std::string& name);
bool isScreenSaverClassRegistered(const std::string& name);

}  // namespace platform

// At namespace scope in the bundle's .cpp: registers ClassName under its own name.
#define PLATFORM_REGISTER_SCREEN_SAVER_CLASS(ClassName)                                                 \
    namespace {                                                                                         \
    [[maybe_unused]] const bool platformRegistered_##ClassName = [] {                                   \
        ::platform::registerScreenSaverClass(#ClassName, [] { return std::make_shared<ClassName>(); }); \
        return true;                                                                                    \
    }();                                                                                                \
    }
