#include "RunLoopWaits.h"

#include <glib.h>

namespace platform {
namespace RunLoop {
namespace {

// The context that RunLoop::run pumps on this thread.
GMainContext* currentContext() {
    GMainContext* context = g_main_context_get_thread_default();
    return context ? context : g_main_context_default();
}

gboolean wake(gpointer) { return G_SOURCE_CONTINUE; }

}  // namespace

bool runUntil(std::function<bool()> done, double timeoutSeconds) {
    GMainContext* context = currentContext();
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutSeconds * 1e6);
    // Wakes the blocking iteration now and then so that done() set from another thread is seen.
    GSource* ticker = g_timeout_source_new(10);
    g_source_set_callback(ticker, wake, nullptr, nullptr);
    g_source_attach(ticker, context);
    bool result = done();
    while (!result && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(context, TRUE);
        result = done();
    }
    g_source_destroy(ticker);
    g_source_unref(ticker);
    return result;
}

void runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

}  // namespace RunLoop
}  // namespace platform
