#pragma once

namespace platform {

// Milliseconds as the main context's time-outs take them: whole, at least 1 and at most 4e9,
// so that a zero, negative or huge interval neither spins nor overflows.
unsigned clampedMilliseconds(double milliseconds);

}  // namespace platform
