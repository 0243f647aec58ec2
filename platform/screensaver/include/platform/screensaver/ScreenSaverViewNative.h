#pragma once

// The GTK side of a screen-saver view, for the host that puts it in a window. Needs GTK's headers.

#include <gtk/gtk.h>

#include "platform/screensaver/ScreenSaverView.h"

namespace platform {

// The widget that shows the view; nullptr before a successful initWithFrame.
GtkWidget* screenSaverViewWidget(ScreenSaverView& view);

}  // namespace platform
