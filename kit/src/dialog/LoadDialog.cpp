#include <gtk/gtk.h>

#include <climits>
#include <cstdlib>

#include "ofLog.h"
#include "ofSystemUtils.h"
#include "window/GlfwWindow.h"

namespace {

bool gtkReady() {
    static int state = 0;  // 0 not tried, 1 ready, -1 failed
    if (state == 0) {
        // The kit's window is an X11 one, so the dialog is too.
        gdk_set_allowed_backends("x11");
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        if (state < 0) ofLogError("ofSystemLoadDialog") << "couldn't open the display for the file dialog";
    }
    return state > 0;
}

// Without a window manager nobody gives the new dialog the focus, so it takes it.
gboolean focusOnMap(GtkWidget* widget, GdkEvent*, gpointer) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window) gdk_window_focus(window, GDK_CURRENT_TIME);
    return FALSE;
}

// The location bar appears on the key press that asks for it (Ctrl+L, or "/" typed in the list)
// and takes the focus at once, but is realised only with the next layout: GTK would hand the
// release of that key to a widget without a window, and complain. So it is realised first.
gboolean realiseFocusFirst(GtkWidget* dialog, GdkEvent*, gpointer) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    if (focus && gtk_widget_get_visible(focus) && !gtk_widget_get_realized(focus)) gtk_widget_realize(focus);
    return FALSE;
}

void drainEvents() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

std::string resolvedPath(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
    return path;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ofFileDialogResult ofSystemLoadDialog(std::string windowTitle, bool bFolderSelection, std::string defaultPath) {
    ofFileDialogResult result;
    if (!gtkReady()) return result;

    const GtkFileChooserAction action =
        bFolderSelection ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(windowTitle.c_str(), nullptr, action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    if (!defaultPath.empty()) {
        if (g_file_test(defaultPath.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, defaultPath.c_str());
        else
            gtk_file_chooser_set_filename(chooser, defaultPath.c_str());
    }
    g_signal_connect(dialog, "map-event", G_CALLBACK(focusOnMap), nullptr);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(realiseFocusFirst), nullptr);
    g_signal_connect(dialog, "key-release-event", G_CALLBACK(realiseFocusFirst), nullptr);

    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
            result.filePath = resolvedPath(chosen);
            result.fileName = baseName(result.filePath);
            result.bSuccess = true;
            g_free(chosen);
        }
    }
    gtk_widget_destroy(dialog);
    drainEvents();

    kit::window::makeCurrent();
    kit::window::raiseAndFocus();
    return result;
}
