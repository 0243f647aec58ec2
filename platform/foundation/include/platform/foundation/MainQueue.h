#pragma once

#include <functional>

namespace platform {
namespace MainQueue {

// The main thread is the one that first loaded the platform library (static initialisation),
// unless a program names another with adoptCurrentThreadAsMain() before any other thread uses it.
void adoptCurrentThreadAsMain();
bool isMainThread();

// Runs fn on the main thread, served by the GLib default main context, and returns once it ran.
// Called on the main thread, fn runs at once. A call that falls into a nested wait (RunLoop.h)
// runs after that wait has returned.
void sync(std::function<void()> fn);

}  // namespace MainQueue
}  // namespace platform
