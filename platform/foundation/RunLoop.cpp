#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <deque>
#include <mutex>
#include <vector>

namespace platform {
namespace RunLoop {
namespace {

std::mutex& loopsMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::vector<GMainLoop*>& loops() {
    static auto* stack = new std::vector<GMainLoop*>;
    return *stack;
}

GMainContext* currentContext() {
    GMainContext* context = g_main_context_get_thread_default();
    return context ? context : g_main_context_default();
}

int nestedDepth = 0;

std::deque<std::function<void()>>& deferred() {
    static auto* queue = new std::deque<std::function<void()>>;
    return *queue;
}

gboolean drainDeferred(gpointer) {
    // Work that itself waits may defer more; it runs on a later pass.
    while (!deferred().empty() && nestedDepth == 0) {
        std::function<void()> work = std::move(deferred().front());
        deferred().pop_front();
        work();
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

NestedWait::NestedWait() { ++nestedDepth; }

NestedWait::~NestedWait() {
    // The caller of the wait finishes its own work before the deferred callbacks run.
    if (--nestedDepth == 0 && !deferred().empty()) g_idle_add_full(G_PRIORITY_HIGH, drainDeferred, nullptr, nullptr);
}

bool insideNestedWait() { return nestedDepth > 0; }

void performOutsideNestedWaits(std::function<void()> work) {
    if (nestedDepth == 0 && deferred().empty()) {
        work();
        return;
    }
    deferred().push_back(std::move(work));
}

void run() {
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

void stop() {
    std::lock_guard<std::mutex> lock(loopsMutex());
    if (!loops().empty()) g_main_loop_quit(loops().back());
}

}  // namespace RunLoop
}  // namespace platform
