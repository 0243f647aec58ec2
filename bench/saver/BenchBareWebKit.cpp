// The peer: a bare WebKitGTK window of the same size showing a URL, printing "loaded <ns>"
// (CLOCK_REALTIME) when the load first finishes; runs until SIGTERM.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <ctime>

namespace {
bool reported = false;

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED || reported) return;
    reported = true;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::printf("loaded %lld\n", ts.tv_sec * 1000000000LL + ts.tv_nsec);
    std::fflush(stdout);
}

gboolean onSignal(gpointer) {
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-bare-webkit URL\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    g_unix_signal_add(SIGTERM, onSignal, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    // WebKit's default settings, which the platform layer keeps too.
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    std::fflush(nullptr);
    _exit(0);
}
