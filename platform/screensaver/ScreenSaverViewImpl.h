#pragma once

// Private to the screen-saver view, its host and the tests: holds GTK types.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/screensaver/ScreenSaverView.h"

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

// The widget that shows the view; nullptr before a successful initWithFrame.
GtkWidget* screenSaverViewWidget(ScreenSaverView& view);

} // namespace platform
