// saver-host [--preview] [--size WIDTHxHEIGHT] BUNDLE.saver
// Shows a screen-saver bundle: full screen on every monitor, as the preview, or in a window.

#include <glib-unix.h>

#include <csignal>
#include <cstdio>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/screensaver/host/SaverHost.h"
#include "platform/webkit/WebViewNative.h"

namespace {

gboolean onSignal(gpointer) {
    platform::RunLoop::stop();
    return G_SOURCE_CONTINUE;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "saver-host: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace platform;
    MainQueue::adoptCurrentThreadAsMain();

    host::Options options;
    std::string error;
    if (!host::parseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "saver-host: %s\nusage: saver-host [--preview] [--size WIDTHxHEIGHT] BUNDLE.saver\n",
                     error.c_str());
        return 2;
    }

    prepareWebKitEnvironment();
    if (!gtk_init_check(&argc, &argv)) return fail("cannot open the display; is DISPLAY set?");

    g_unix_signal_add(SIGINT, onSignal, nullptr);
    g_unix_signal_add(SIGTERM, onSignal, nullptr);

    std::string className;
    if (!host::loadBundle(options.bundlePath, className, error)) return fail(error);

    // The host keeps its views for as long as it runs.
    std::vector<host::Shown> shown;
    if (!host::showViews(options, className, shown, error)) return fail(error);
    if (options.mode == host::Options::Mode::FullScreen) host::endOnUserActivity();

    RunLoop::run();

    for (auto& item : shown) item.view->stopAnimation();
    std::fflush(nullptr);
    // WebKit's own teardown at exit is slow and may touch a closed display; nothing is left to save.
    _exit(0);
}
