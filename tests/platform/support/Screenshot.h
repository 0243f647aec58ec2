#pragma once

// Pixel probes and screenshots of the test's X display, for checks of what a window shows.

#include <functional>
#include <optional>
#include <string>

#include "Colour.h"
#include "ScreenGrab.h"

namespace testsupport {

// Pumps the main context until the root pixel at (x, y) satisfies wanted or the time-out passed;
// gives the last colour read.
std::optional<Rgb> waitForRootPixel(int x, int y, const std::function<bool(const Rgb&)>& wanted, double timeoutSeconds);

// Writes the root window as PNG with ImageMagick's import; true on success.
bool snapshotRootToPng(const std::string& path);

}  // namespace testsupport
