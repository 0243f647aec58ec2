#include "platform/screensaver/host/SaverHost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/screensaver/ScreenSaverViewNative.h"

namespace platform {
namespace host {
namespace {

bool parseSize(const char* text, int& width, int& height) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

struct ActivityWatch {
    bool haveOrigin = false;
    double x = 0;
    double y = 0;
};

void onEvent(GdkEvent* event, gpointer data) {
    auto* watch = static_cast<ActivityWatch*>(data);
    switch (event->type) {
        case GDK_KEY_PRESS:
        case GDK_BUTTON_PRESS:
            RunLoop::stop();
            break;
        case GDK_MOTION_NOTIFY: {
            const double x = event->motion.x_root;
            const double y = event->motion.y_root;
            if (!watch->haveOrigin) {
                watch->haveOrigin = true;
                watch->x = x;
                watch->y = y;
            } else if ((x - watch->x) * (x - watch->x) + (y - watch->y) * (y - watch->y) >
                       motionTolerance * motionTolerance) {
                RunLoop::stop();
            }
            break;
        }
        default:
            break;
    }
    gtk_main_do_event(event);
}

gboolean paintBackdrop(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    return FALSE;  // the children draw next
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer) {
    RunLoop::stop();
    return TRUE;
}

}  // namespace

bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
    options = Options{};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--preview") == 0) {
            if (options.mode == Options::Mode::Window) {
                error = "--preview and --size exclude each other";
                return false;
            }
            options.mode = Options::Mode::Preview;
        } else if (std::strcmp(arg, "--size") == 0) {
            if (i + 1 >= argc) {
                error = "--size needs WIDTHxHEIGHT";
                return false;
            }
            if (options.mode == Options::Mode::Preview) {
                error = "--preview and --size exclude each other";
                return false;
            }
            if (!parseSize(argv[++i], options.width, options.height)) {
                error = std::string("bad size \"") + argv[i] + "\", expected WIDTHxHEIGHT such as 800x600";
                return false;
            }
            options.mode = Options::Mode::Window;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            error = std::string("unknown option ") + arg;
            return false;
        } else if (!options.bundlePath.empty()) {
            error = "only one bundle can be shown";
            return false;
        } else {
            options.bundlePath = arg;
        }
    }
    if (options.bundlePath.empty()) {
        error = "no bundle given";
        return false;
    }
    if (options.mode == Options::Mode::Preview) {
        options.width = previewWidth;
        options.height = previewHeight;
    }
    return true;
}

bool loadBundle(const std::string& bundlePath, std::string& className, std::string& error) {
    const auto bundle = Bundle::bundleWithPath(bundlePath);
    if (!bundle) {
        error = "no bundle at " + bundlePath;
        return false;
    }
    if (const auto problem = bundle->infoPlistProblem()) {
        error = *problem;
        return false;
    }
    const auto principal = bundle->principalClassName();
    if (!principal || principal->empty()) {
        error = bundle->bundlePath() + "/Contents/Info.plist names no NSPrincipalClass";
        return false;
    }
    const std::string executable = bundle->executablePath();
    // Kept open for the life of the process: the views' code lives in it.
    if (dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        const char* why = dlerror();
        error = "cannot load " + executable + ": " + (why ? why : "unknown error");
        return false;
    }
    if (!isScreenSaverClassRegistered(*principal)) {
        error = executable + " registers no class " + *principal;
        return false;
    }
    className = *principal;
    return true;
}

GtkWidget* makeWindow(ScreenSaverView& view, int width, int height, const char* title) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    // A web view without background of its own is transparent only in an RGBA, app-painted window;
    // the window paints black beneath it, as a screen saver's backdrop.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, rgba);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(paintBackdrop), nullptr);
    gtk_container_add(GTK_CONTAINER(window), screenSaverViewWidget(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), nullptr);
    gtk_widget_show_all(window);
    return window;
}

bool showViews(const Options& options, const std::string& className, std::vector<Shown>& shown, std::string& error) {
    struct Place {
        GdkRectangle geometry;
        int monitor;
    };
    std::vector<Place> places;
    if (options.mode == Options::Mode::FullScreen) {
        GdkDisplay* display = gdk_display_get_default();
        const int count = display ? gdk_display_get_n_monitors(display) : 0;
        for (int i = 0; i < count; ++i) {
            Place place{};
            gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &place.geometry);
            place.monitor = i;
            places.push_back(place);
        }
        if (places.empty()) {
            error = "the display has no monitor";
            return false;
        }
    } else {
        places.push_back(Place{GdkRectangle{0, 0, options.width, options.height}, -1});
    }

    const bool preview = options.mode == Options::Mode::Preview;
    for (const Place& place : places) {
        auto view = makeScreenSaverView(className);
        if (!view) {
            error = "no class " + className;
            return false;
        }
        const Rect frame = makeRect(0, 0, place.geometry.width, place.geometry.height);
        if (!view->initWithFrame(frame, preview)) {
            error = className + " gave no view for " + std::to_string(place.geometry.width) + "x" +
                    std::to_string(place.geometry.height);
            return false;
        }
        GtkWidget* window = makeWindow(*view, place.geometry.width, place.geometry.height, className.c_str());
        if (place.monitor >= 0) {
            gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
            gtk_window_move(GTK_WINDOW(window), place.geometry.x, place.geometry.y);
            gtk_window_fullscreen_on_monitor(GTK_WINDOW(window), gtk_widget_get_screen(window), place.monitor);
            gtk_window_present(GTK_WINDOW(window));
        }
        view->startAnimation();
        shown.push_back(Shown{window, view});
    }
    return true;
}

void endOnUserActivity() {
    static ActivityWatch watch;
    gdk_event_handler_set(onEvent, &watch, nullptr);
}

}  // namespace host
}  // namespace platform
