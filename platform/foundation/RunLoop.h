#pragma once

#include <functional>

namespace platform {
namespace RunLoop {

// Pumps the GLib default main context on the calling thread until stop().
void run();
// Ends the innermost run(); callable from any thread and from signal-safe code paths of the host.
void stop();
// Pumps until done() is true (checked after every dispatch) or the time-out passed; gives done().
bool runUntil(std::function<bool()> done, double timeoutSeconds);
// Pumps for the given time.
void runFor(double seconds);

} // namespace RunLoop
} // namespace platform
