#pragma once

// The screen-saver host's working parts, shared by saver-host and the tests.

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/screensaver/ScreenSaverView.h"

namespace platform {
namespace host {

struct Options {
    enum class Mode { FullScreen, Preview, Window };
    Mode mode = Mode::FullScreen;
    int width = 0;
    int height = 0;
    std::string bundlePath;
};

constexpr int previewWidth = 296;
constexpr int previewHeight = 184;
// A full-screen saver ends at a pointer motion of more than this many pixels.
constexpr int motionTolerance = 8;

// saver-host [--preview] [--size WIDTHxHEIGHT] BUNDLE.saver; false with a message on bad input.
bool parseArguments(int argc, char** argv, Options& options, std::string& error);

// Opens the bundle's executable and gives its principal class, registered by the bundle as it loaded.
bool loadBundle(const std::string& bundlePath, std::string& className, std::string& error);

struct Shown {
    GtkWidget* window = nullptr;
    std::shared_ptr<ScreenSaverView> view;
};

// A toplevel window of exactly width x height holding the view's widget, shown.
GtkWidget* makeWindow(ScreenSaverView& view, int width, int height, const char* title);

// Makes, initialises and shows the views for the mode: one per monitor full screen, else one.
bool showViews(const Options& options, const std::string& className, std::vector<Shown>& shown, std::string& error);

// Ends the run loop at a key press, a click or a pointer motion beyond the tolerance.
void endOnUserActivity();

}  // namespace host
}  // namespace platform
