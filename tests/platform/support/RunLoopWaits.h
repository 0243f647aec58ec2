#pragma once

// Waits that pump the run loop, for tests: the product never waits this way.

#include <functional>

#include "platform/foundation/RunLoop.h"

namespace platform {
namespace RunLoop {

// Pumps the calling thread's main context until done() is true (checked after every dispatch)
// or the time-out passed; gives done().
bool runUntil(std::function<bool()> done, double timeoutSeconds);
// Pumps for the given time.
void runFor(double seconds);

}  // namespace RunLoop
}  // namespace platform
