#include "platform/screensaver/ScreenSaverView.h"

#include <cstdio>

#include "platform/foundation/Trace.h"
#include "ScreenSaverViewImpl.h"
#include "platform/webkit/WebViewNative.h"

namespace platform {

namespace {

void onSubviewDestroyed(GtkWidget* widget, gpointer data) {
    auto* impl = static_cast<ScreenSaverView::Impl*>(data);
    for (size_t i = 0; i < impl->children.size(); ++i) {
        if (impl->children[i].widget == widget) {
            impl->children.erase(impl->children.begin() + static_cast<long>(i));
            impl->subviews.erase(impl->subviews.begin() + static_cast<long>(i));
            break;
        }
    }
}

}  // namespace

ScreenSaverView::ScreenSaverView() : impl_(std::make_unique<Impl>()) {}

ScreenSaverView::~ScreenSaverView() {
    if (impl_->animationTimer) impl_->animationTimer->invalidate();
    if (impl_->container) {
        // Web views that outlive this view keep their widgets; only the container goes.
        for (const Impl::Child& child : impl_->children) {
            g_signal_handler_disconnect(child.widget, child.destroyHandler);
            gtk_container_remove(GTK_CONTAINER(impl_->container), child.widget);
        }
        gtk_widget_destroy(impl_->container);
        g_object_unref(impl_->container);
    }
}

bool ScreenSaverView::initWithFrame(Rect frame, bool isPreview) {
    if (traceEnabled()) {
        char event[160];
        std::snprintf(event, sizeof event, "ScreenSaverView.initWithFrame %g,%g %gx%g preview=%d", frame.origin.x,
                      frame.origin.y, frame.size.width, frame.size.height, isPreview ? 1 : 0);
        trace(event);
    }
    if (impl_->initialised || frame.size.width < 0 || frame.size.height < 0) return false;
    prepareWebKitEnvironment();
    if (!gtk_init_check(nullptr, nullptr)) return false;
    impl_->frame = frame;
    impl_->isPreview = isPreview;
    impl_->container = gtk_fixed_new();
    g_object_ref_sink(impl_->container);
    gtk_widget_set_size_request(impl_->container, static_cast<int>(frame.size.width),
                                static_cast<int>(frame.size.height));
    impl_->initialised = true;
    return true;
}

bool ScreenSaverView::isPreview() const { return impl_->isPreview; }

Rect ScreenSaverView::frame() const { return impl_->frame; }

void ScreenSaverView::startAnimation() {
    trace("ScreenSaverView.startAnimation");
    if (impl_->animationTimer) return;
    // The timer holds the view by plain pointer: the view's end invalidates it.
    ScreenSaverView* self = this;
    impl_->animationTimer = Timer::scheduledTimerWithTimeInterval(impl_->animationTimeInterval, true, [self](Timer&) {
        if (traceEnabled()) trace("ScreenSaverView.animateOneFrame");
        self->animateOneFrame();
    });
}

void ScreenSaverView::stopAnimation() {
    trace("ScreenSaverView.stopAnimation");
    if (auto timer = std::move(impl_->animationTimer)) timer->invalidate();
}

bool ScreenSaverView::isAnimating() const { return impl_->animationTimer != nullptr; }

void ScreenSaverView::animateOneFrame() {}

bool ScreenSaverView::hasConfigureSheet() { return false; }

double ScreenSaverView::animationTimeInterval() const { return impl_->animationTimeInterval; }

void ScreenSaverView::setAnimationTimeInterval(double seconds) {
    impl_->animationTimeInterval = seconds;
    if (impl_->animationTimer) {
        impl_->animationTimer->invalidate();
        impl_->animationTimer.reset();
        startAnimation();
    }
}

void ScreenSaverView::addSubview(WebView& view) {
    trace("ScreenSaverView.addSubview");
    if (!impl_->container) return;
    GtkWidget* widget = webViewWidget(view);
    if (gtk_widget_get_parent(widget)) return;
    const Rect f = view.frame();
    gtk_fixed_put(GTK_FIXED(impl_->container), widget, static_cast<int>(f.origin.x), static_cast<int>(f.origin.y));
    gtk_widget_show(widget);
    impl_->subviews.push_back(&view);
    // A web view destroyed first leaves this view's lists.
    const gulong handler = g_signal_connect(widget, "destroy", G_CALLBACK(onSubviewDestroyed), impl_.get());
    impl_->children.push_back(Impl::Child{widget, handler});
}

const std::vector<WebView*>& ScreenSaverView::subviews() const { return impl_->subviews; }

GtkWidget* screenSaverViewWidget(ScreenSaverView& view) { return ScreenSaverViewImplAccess::of(view).container; }

}  // namespace platform
