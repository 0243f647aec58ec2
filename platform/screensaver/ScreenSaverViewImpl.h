#pragma once

// Private to the screen-saver view's sources: holds GTK types.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/screensaver/ScreenSaverView.h"
#include "platform/screensaver/ScreenSaverViewNative.h"

namespace platform {

struct ScreenSaverView::Impl {
    Rect frame;
    bool isPreview = false;
    bool initialised = false;
    double animationTimeInterval = 1.0 / 30.0;
    std::shared_ptr<Timer> animationTimer;
    // The view's own widget: web views sit in it at their frame's origin.
    GtkWidget* container = nullptr;
    std::vector<WebView*> subviews;
    struct Child {
        GtkWidget* widget;
        gulong destroyHandler;
    };
    std::vector<Child> children;
};

// The sources' way from a view to its state.
struct ScreenSaverViewImplAccess {
    static ScreenSaverView::Impl& of(ScreenSaverView& view) { return *view.impl_; }
};

}  // namespace platform
