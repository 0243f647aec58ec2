#pragma once

#include <functional>

namespace platform {
namespace RunLoop {

// Pumps the GLib default main context on the calling thread until stop().
void run();
// Ends the innermost run(); callable from any thread and from signal-safe code paths of the host.
void stop();

// A synchronous call that pumps the loop while it waits (a script's result, say) is a nested
// wait. Callbacks that reach the system's code go through performOutsideNestedWaits, so that
// they never run in the middle of a caller that is waiting: at once when no nested wait is under
// way, otherwise in order right after the outermost one has returned to its caller.
// Main thread only.
class NestedWait {
public:
    NestedWait();
    ~NestedWait();
    NestedWait(const NestedWait&) = delete;
    NestedWait& operator=(const NestedWait&) = delete;
};
bool insideNestedWait();
void performOutsideNestedWaits(std::function<void()> work);

}  // namespace RunLoop
}  // namespace platform
