#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <mutex>
#include <vector>

namespace platform {
namespace RunLoop {
namespace {

std::mutex& loopsMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::vector<GMainLoop*>& loops()
{
    static auto* stack = new std::vector<GMainLoop*>;
    return *stack;
}

GMainContext* currentContext()
{
    GMainContext* context = g_main_context_get_thread_default();
    return context ? context : g_main_context_default();
}

gboolean wake(gpointer)
{
    return G_SOURCE_CONTINUE;
}

} // namespace

void run()
{
    GMainLoop* loop = g_main_loop_new(currentContext(), FALSE);
    {
        std::lock_guard<std::mutex> lock(loopsMutex());
        loops().push_back(loop);
    }
    g_main_loop_run(loop);
    {
        std::lock_guard<std::mutex> lock(loopsMutex());
        auto& stack = loops();
        for (auto it = stack.begin(); it != stack.end(); ++it) {
            if (*it == loop) {
                stack.erase(it);
                break;
            }
        }
    }
    g_main_loop_unref(loop);
}

void stop()
{
    std::lock_guard<std::mutex> lock(loopsMutex());
    if (!loops().empty())
        g_main_loop_quit(loops().back());
}

bool runUntil(std::function<bool()> done, double timeoutSeconds)
{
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

void runFor(double seconds)
{
    runUntil([] { return false; }, seconds);
}

} // namespace RunLoop
} // namespace platform
