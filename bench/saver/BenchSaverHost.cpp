// saver-host's own start-up path in a window, printing "loaded <ns>" (CLOCK_REALTIME) on stdout
// when the main frame first finishes loading; runs until SIGTERM.
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Trace.h"
#include "platform/screensaver/host/SaverHost.h"
#include "platform/webkit/WebViewNative.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <ctime>

namespace {
long long realtimeNs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}
gboolean onSignal(gpointer) {
    platform::RunLoop::stop();
    return G_SOURCE_CONTINUE;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace platform;
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-saver-host BUNDLE.saver\n");
        return 2;
    }
    MainQueue::adoptCurrentThreadAsMain();
    bool reported = false;
    setTraceObserver([&reported](const std::string& event) {
        if (!reported && event == "WebView.didFinishLoadForFrame main") {
            reported = true;
            std::printf("loaded %lld\n", realtimeNs());
            std::fflush(stdout);
        }
    });
    prepareWebKitEnvironment();
    if (!gtk_init_check(&argc, &argv)) return 1;
    g_unix_signal_add(SIGTERM, onSignal, nullptr);
    host::Options options;
    options.mode = host::Options::Mode::Window;
    options.width = 1024;
    options.height = 768;
    options.bundlePath = argv[1];
    std::string className, error;
    std::vector<host::Shown> shown;
    if (!host::loadBundle(options.bundlePath, className, error) || !host::showViews(options, className, shown, error)) {
        std::fprintf(stderr, "bench-saver-host: %s\n", error.c_str());
        return 1;
    }
    RunLoop::run();
    std::fflush(nullptr);
    _exit(0);
}
