#pragma once

// The GTK side of a web view, for the code that puts it on the screen (the screen-saver view,
// its host). Needs GTK's headers.

#include <gtk/gtk.h>

#include "platform/webkit/WebView.h"

namespace platform {

// Environment WebKitGTK needs here (root, Xvfb, no GPU); set before the first web view.
void prepareWebKitEnvironment();

// The GTK widget of a web view, for the screen-saver view that shows it.
GtkWidget* webViewWidget(WebView& view);

}  // namespace platform
